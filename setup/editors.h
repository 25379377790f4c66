// The three editors of the setup program.  Each editor shows its screen,
// asks its fields in a fixed order, and then writes its settings file
// whole: the file is replaced only once every value is in, so a break, a
// number error, a full disk or a kill leaves the earlier file as it was.
// Fields start empty; the editors never read the files they write.  Each
// leaves the cursor at column 1 of row 24.
#ifndef VESTRAN_SETUP_EDITORS_H_
#define VESTRAN_SETUP_EDITORS_H_

#include <string>
#include <vector>

#include "console/console.h"
#include "platform/directory_trust.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/run_lock.h"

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

}  // namespace vestran

#endif  // VESTRAN_SETUP_EDITORS_H_
