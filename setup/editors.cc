/*
 * Finishes an editor's run: the settings file is replaced first, the cursor moved afterwards.
 */
#include "setup/editors.h"

#include <string>

namespace vestran {

void FinishSettingsFile(SetupContext& ctx, const std::string& file_name, const std::string& bytes) {
  ctx.fs.ReplaceWhole(file_name, bytes);
  ctx.console.PlaceCursor(1, 24);
}

}  // namespace vestran
