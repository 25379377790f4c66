/*
 * Ends an editor in one of two ways: its bytes replace the settings file, or a refusal is shown
 * and thrown before anything is written.
 */
#include "setup/editors.h"

#include <cctype>
#include <string>

#include "setup/line_entry.h"

namespace vestran {

void FinishSettingsFile(SetupContext& ctx, const std::string& file_name, const std::string& bytes) {
  ctx.fs.ReplaceWhole(file_name, bytes);
  ctx.console.PlaceCursor(1, 24);
}

void RefuseSettings(SetupContext& ctx, const std::string& what, const std::string& file_name,
                    const std::string& reason) {
  std::string line = what + ": " + reason + ".";
  // Only the shown line is capitalised; the exception keeps `what` as given. The ": " makes
  // line[0] exist even for an empty `what`.
  line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
  // Text beyond the row's width is cut here, but the exception carries the whole reason.
  ShowOnLastRow(ctx.console, line);
  ctx.console.PlaceCursor(1, 24);
  throw SettingsRefused(what, file_name, reason);
}

}  // namespace vestran
