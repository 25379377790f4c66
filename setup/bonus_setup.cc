// The random-bonus editor, on the bonus screen.
#include <string>

#include "settings/bonus_settings.h"
#include "setup/editors.h"
#include "setup/line_entry.h"
#include "setup/setup_screens.h"

namespace vestran {

void RunBonusSetup(SetupContext& ctx) {
  ctx.console.ShowScreen(BonusScreen());
  // Column 56 is the second cell of each six-cell value box.
  const int16_t credits = ReadNumber(ctx.console, ctx.keyboard, 56, 10);
  const int16_t minutes = ReadNumber(ctx.console, ctx.keyboard, 56, 12);
  FinishSettingsFile(ctx, kBonusSettingsFile, EncodeBonusSettings({credits, minutes}));
}

}  // namespace vestran
