// Which release of the BBS wrote the files, and the layouts of its records.
//
// The BBS leaves one sign of its release: the size of Renegade.dat, whose
// general record grew from release to release (the BBS pads the file with
// zeros to its own record's size at every start and never shortens it).
// The size picks the release and a look at fields the release fills in
// confirms it:
//
//   size           release                      confirmed by
//   9471           the mid-1990s release        (always that release)
//   9473           Y2Ka2                        lastdate at 5891: NN-NN-NNNN
//   11392, 11394,  1.x (1.20 to 1.40)           DataPath at 275: 1 to 40
//   11422, 11471,                               characters ending in "\";
//   11473                                       LastDate at 914: 10
//                                               characters, "-" 3rd and 6th
//   11323          1.10                         refused: its user file is
//   11401-11407    2017 development layouts     another, or cannot be told
//   12597          2007/08 development layout   from Renegade.dat
//
// A listed later size that fails its check is refused: the file is not what
// its size says.  Any other size is read as the mid-1990s release, as far as
// its first 9471 bytes go, by the jobs that only read; but a size of 11392
// or more that passes the 1.x check is read as 1.x (1.x has so far only
// grown at the end).  Neither of those two is a layout anyone has seen
// rewritten, so the user-file jobs refuse them.  The user, history and
// last-callers files follow from the release.
#ifndef VESTRAN_BBSDATA_BBS_RELEASE_H_
#define VESTRAN_BBSDATA_BBS_RELEASE_H_

#include <cstdint>
#include <string>

#include "bbsdata/config_record.h"
#include "bbsdata/history_record.h"
#include "bbsdata/last_caller_record.h"
#include "bbsdata/user_record.h"
#include "filesystem/file_system.h"

namespace vestran {

struct BbsRelease {
  const char* name;  // as the lines for the sysop name it
  const RecordLayout& config;
  const UserLayout& user;
  const RecordLayout& history;
  const LastCallerLayout& last_callers;
};

extern const BbsRelease kMid1990sRelease;
extern const BbsRelease kY2Ka2Release;
extern const BbsRelease k1xRelease;

// What Renegade.dat's size and content say.
struct ReleaseFinding {
  // Null when the file is of a layout the tool does not read; `refusal`
  // then says why.
  const BbsRelease* release = &kMid1990sRelease;
  // Whether the user file may be rewritten in the release's layout; when
  // not, `not_rewritable` says why.
  bool rewritable = true;
  uint64_t size = 0;
  std::string refusal;
  std::string not_rewritable;
  std::string version;  // 1.x's own Version text, as stored: a hint only
};

// Tells the release from the file's `size` and its first bytes (`head`,
// `head_size` of them, fewer when the file is short).
ReleaseFinding FindRelease(uint64_t size, const uint8_t* head, size_t head_size);

// Reads the size and the first bytes of `directory` + "Renegade.dat".  A
// missing file is error 2.
ReleaseFinding FindRelease(FileSystem& fs, const std::string& directory);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_BBS_RELEASE_H_
