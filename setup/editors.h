// The three editors of the setup program.  Each editor shows its screen,
// asks its fields in a fixed order, and then writes its settings file
// whole: the file is replaced only once every value is in, so a break, a
// full disk or a kill leaves the earlier file as it was.  A number field
// takes only a number that fits it, asking again until one is typed.
// Values that would make a file the job cannot use (a table without the
// user file's name, a network without a zone) are refused: the file is not
// written (SettingsRefused).  Fields start empty; the editors never read
// the files they write.  Each leaves the cursor at column 1 of row 24.
#ifndef VESTRAN_SETUP_EDITORS_H_
#define VESTRAN_SETUP_EDITORS_H_

#include <string>
#include <vector>

#include "console/console.h"
#include "dosnames/directory_trust.h"
#include "filesystem/file_system.h"
#include "filesystem/run_lock.h"
#include "system/environment.h"
#include "system/keyboard.h"

namespace vestran {

// The operating system as the setup program sees it; tests put fakes here.
struct SetupContext {
  FileSystem& fs;
  const Environment& env;
  Console& console;
  Keyboard& keyboard;
  // The lock on the working directory that keeps a run of vestran out while
  // the sysop edits its settings; null takes none.
  RunLocks* locks = nullptr;
  // Tells whether a session as root may write into the working directory;
  // null checks nothing.
  DirectoryTrust* directories = nullptr;
};

// The settings files, spelled as the setup program creates them; an
// existing file whose name differs only in case is replaced.
inline constexpr char kRankTableFile[] = "Plevorin.cfg";
inline constexpr char kBonusSettingsFile[] = "RandUset.dat";
inline constexpr char kNetworkListFile[] = "FDNET.dAT";

// Menu letter A: the six rows of the message-count ranking table, the
// security-level window and the user file's name, as the 21 lines of
// Plevorin.cfg.
void RunRankSetup(SetupContext& ctx);

// Menu letter B: the credits and minutes of the random user bonus, as the
// two lines of RandUset.dat.
void RunBonusSetup(SetupContext& ctx);

// Menu letter C: FrontDoor's directory and up to fourteen networks, as the
// 29 lines of FDNET.dAT.
void RunNetListSetup(SetupContext& ctx);

// Replaces a settings file with its bytes, and leaves the cursor at column 1
// of row 24.
void FinishSettingsFile(SetupContext& ctx, const std::string& file_name, const std::string& bytes);

// An editor left its file as it was, because what the sysop typed would not
// work: `what` and `reason` say so ("ranking table not saved", "Max SL Not
// to Touch is empty"), and the screen's last row has said it already.
class SettingsRefused {
 public:
  SettingsRefused(std::string what, std::string file_name, std::string reason)
      : what_(std::move(what)), file_name_(std::move(file_name)), reason_(std::move(reason)) {}
  const std::string& what() const { return what_; }
  const std::string& file_name() const { return file_name_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string what_;
  std::string file_name_;
  std::string reason_;
};

// Says on the screen's last row that the file is not saved and why
// ("Ranking table not saved: Max SL Not to Touch is empty."), leaves the
// cursor at column 1 of row 24 and throws SettingsRefused.
[[noreturn]] void RefuseSettings(SetupContext& ctx, const std::string& what,
                                 const std::string& file_name, const std::string& reason);

}  // namespace vestran

#endif  // VESTRAN_SETUP_EDITORS_H_
