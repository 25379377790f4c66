// A complete, plausible Renegade BBS with its FrontDoor mailer beside it,
// and the tool's own files: what the demo runs on and what the end-to-end
// tests start from.  Every BBS file is made with the record writers of this
// folder, so the tree is laid out exactly as the readers expect.
//
// Drive folder (mapped as drive C)         Work folder (the current directory)
//   RG\RENEGADE.DAT   paths under C:\RG\     VESTRAN.TPL   last-callers template
//   RG\DATA\USERS.DAT record 0 + 36 users    Color.dat     15 colours (-L, -F)
//   RG\DATA\HISTORY.DAT three weeks          SYSTEM.DAT    15 colours (-S)
//   RG\DATA\Laston.dat ten callers           VESTRAN.DAT   thoughts (-Q)
//   RG\LOGS\SYSOP.LOG  a few lines already   Vestran.qts   taglines (-Q)
//   RG\TEXT\WELCOME.ASC                      FDNET.DAT     network list (-F)
//   RG\MSGS\GENERAL.MSG, EMAIL.MSG           RandUset.Dat  bonus amounts (-R)
//   FD\Outbound.his, inbound.his, LASTCALL.FD PLEVORIN.CFG ranking table (-M)
//
// File names are spelled in upper and in mixed case, as a tree copied from
// DOS has them; the tool finds them whatever the case.  The latest history
// day is the date given, so the birthday bulletin of a run today lists this
// month's birthdays.
#ifndef VESTRAN_BBSDATA_SAMPLE_BBS_H_
#define VESTRAN_BBSDATA_SAMPLE_BBS_H_

#include <chrono>
#include <string>
#include <vector>

namespace vestran {

// The BBS directory argument of a run on the sample, and its name.
inline constexpr char kSampleBbsDirectory[] = "C:\\RG\\";
inline constexpr char kSampleBbsName[] = "The Northern Lights BBS";

struct SampleFile {
  bool in_work_folder;  // otherwise under the drive folder
  std::string path;     // relative, "/" between components, spelled as on disk
  std::string bytes;
};

struct SampleBbs {
  std::vector<std::string> directories;  // under the drive folder, parents first
  std::vector<SampleFile> files;
};

// The sample whose latest history day is `today`.
SampleBbs BuildSampleBbs(std::chrono::year_month_day today);

// Writes the sample, creating the folders it needs.  It never replaces a
// file: when a folder already holds an entry of one of the sample's names
// (in any case) nothing is written and std::runtime_error names that entry,
// so a slip of the hand cannot overwrite a real BBS.  Any other failure
// also throws std::runtime_error.
void WriteSampleBbs(const SampleBbs& bbs, const std::string& drive_dir,
                    const std::string& work_dir);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_SAMPLE_BBS_H_
