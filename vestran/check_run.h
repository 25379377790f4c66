// The check run: "vestran --check SWITCH... BASENAME BBSDIR".
//
// Tells the sysop before the first night whether a run with the same
// command line would find what it needs, without doing any of it: every
// file and directory that start-up and the asked jobs would read or write
// is looked at (FileSystem::Look), as each job describes its files beside
// its code (core/job_files.h), the settings files are read through the
// jobs' own readers, and nothing is opened for writing, created, removed,
// locked, drawn, sounded, logged or dumped.
//
// The output goes to standard output, one line per file or directory:
//
//   ok    C:\RG\DATA\Users.dat  /srv/bbs/c/RG/DATA/Users.dat  present, 12 records of 1567 bytes
//   FAIL  C:\RG\LOGS\Sysop.log  /srv/bbs/c/RG/LOGS/Sysop.log  missing
//
// the DOS name as the run builds it (code page 437, shown as UTF-8), the
// Linux path it maps to ("?" when it maps to none) and what was found; then
// the notes; then one summary line.  A line says FAIL for what would stop
// the run or a job of it, or keep a job from its work: a file or directory
// missing or of the wrong kind, a permission missing, a size that is not a
// whole number of the file's records, a Renegade.dat of no release the
// tool reads, or of a size no release is known to write where the user
// file would be rewritten, a later release's user file of a partial record
// where it would be rewritten, while running as root a directory (or one
// above it, up to "/") or a file that steers the run or that it writes
// into that others can write, a settings value that does not parse (with
// its line), a lock that another run holds.  A file that the run creates
// when it is missing is fine missing, where its directory lets it be made;
// so is 1.x's Laston.dat, which the BBS removes at its day change.  As
// root, with -M or -BK, a line "COMSPEC" names the program COMSPEC names
// (as PATH finds it) and fails when it is not found or another account can
// change it.
//
// Renegade.dat's line names the release its size and content show
// (bbsdata/bbs_release.h), and every record file is measured in that
// release's records:
//
//   ok    C:\RG\Renegade.dat  .../RG/RENEGADE.DAT  present, 11392 bytes: 1.x (Version "1.25/DOS")
//
// A note is no failure and leaves the exit status alone: what the sysop
// should know of a name that is as the run needs it.  The notes follow the
// lines, in their columns, with "note" in place of ok or FAIL:
//
//   note  C:\RG\TEXT\BULL1.ANS  .../RG/TEXT/bull1.ans  1.x shows this file to every caller ...
//
// Besides what the jobs' files hold, the notes tell of three slips of a
// sysop that the run would carry out without a word: a BASENAME that is
// no DOS name (an extension, more than eight characters); a text file the
// run reads whose first line end is an LF alone (the template and the
// quote files, whose line ends reach the bulletin, the colour and settings
// files), read up to that line end only; and entries of a name's directory
// that differ only in case, of which the run uses the one the file system
// finds by each spelling the run gives the name (FileSystem::
// EntriesOfTheSameName) and leaves the others alone.
#ifndef VESTRAN_VESTRAN_CHECK_RUN_H_
#define VESTRAN_VESTRAN_CHECK_RUN_H_

#include <string>
#include <vector>

#include "core/run_context.h"
#include "system/streams.h"

namespace vestran {

// Checks a run with `args` (the command line after "--check", split as a
// run splits its own), writes the lines to `out`'s standard output and
// returns 0 when nothing failed, kExitConfig (78) otherwise.  Uses only
// the platform's file system, environment, locks and directory check; the
// console is never touched.
int RunCheck(const std::vector<std::string>& args, Platform& platform, Streams& out);

// A name that the check run lists, with every spelling the run uses it by.
struct CheckedName {
  std::string dos_name;  // "COMSPEC" for the program COMSPEC names
  bool directory = false;
  std::vector<std::string> spellings;
};

// The names that the check run lists for the job of `job_switch` (one of
// the job table's, "-L" or "-l") alone, without start-up's, on `ctx` as
// start-up leaves it: every name the job may use.  Looks at the files as
// the check run does, and changes nothing.
std::vector<CheckedName> CheckedJobNames(RunContext& ctx, const std::string& job_switch);

}  // namespace vestran

#endif  // VESTRAN_VESTRAN_CHECK_RUN_H_
