// The command interpreter that the ranking and the nightly backup start.
//
// The jobs build the command lines that the BBS's DOS tools handed to
// COMMAND.COM ("/C Copy C:\RG\DATA\Users.dat Users.Bak >>KEB.DAT").  When
// COMSPEC names a program, that program is started directly (never through a
// shell) with the line as its one argument and waited for; it has failed
// when it could not be started, ended with a status other than 0 or was
// ended by a signal.  What it left running is ended before the job goes on,
// each such process with a line in ctx.notes; that is no failure.  When
// COMSPEC is not set, or empty, the tool does the same work itself from the
// values the line was built of, without a shell and without parsing the
// text.
//
// A command whose work was not done does not end the run: the job tells
// the sysop (ReportWorkNotDone) and goes on, and the run ends with 73.
#ifndef VESTRAN_JOBS_COMMAND_INTERPRETER_H_
#define VESTRAN_JOBS_COMMAND_INTERPRETER_H_

#include <functional>
#include <string>

#include "core/run_context.h"

namespace vestran {

// What became of one command.
struct CommandResult {
  bool done = true;
  // Why it was not done, for the sysop's line: "COMSPEC=/opt/dos/command
  // ended with exit status 1".  Empty when done.
  std::string cause;
  // The older archive was found damaged and kept apart: it is no night.
  bool older_damaged = false;
};

// Whether COMSPEC names a program to run the commands (RunCommand).
bool UsesComspec(RunContext& ctx);

// Runs `line` with the program COMSPEC names (read anew for every command),
// or else calls `builtin`.
CommandResult RunCommand(RunContext& ctx, const std::string& line,
                         const std::function<CommandResult()>& builtin);

// Work a job promised was not done: a line "vestran: WHAT: LINUX PATH OF
// DOS_NAME: CAUSE" in ctx.notes, and kExitCantCreate for the run's status
// unless a failure met earlier decided it.
void ReportWorkNotDone(RunContext& ctx, const std::string& what, const std::string& dos_name,
                       const std::string& cause);

// ReportWorkNotDone for an archive of the backup: "ARCHIVE not written".
void ReportArchiveNotWritten(RunContext& ctx, const std::string& archive, const std::string& cause);

// "Copy FROM TO": a whole copy written beside TO and renamed into place.  A
// failure ends the run with the run-time error, before the job goes on; so
// does a TO that is FROM itself, which DOS's Copy refused too.
void CopyFileBuiltin(RunContext& ctx, const std::string& from, const std::string& to);

// "del NAME": removes the file when it is there.  A failure is passed over,
// as the interpreter's would be.
void DeleteFileBuiltin(RunContext& ctx, const std::string& name);

// "Pkzip ARCHIVE PATTERN >>REPORT": adds the files of the pattern to the
// archive (archiver.h) and appends a short report of what it added, or why
// it added nothing, to REPORT: created when missing, otherwise appended as a
// DOS tool appends to a text file (FileSystem::AppendText), whole or not at
// all and in place of a closing Ctrl-Z.
//
// Each file gets a line "  Adding: NAME (N bytes)", "  Updating: ..." (it
// replaced an entry; "  Updating: NAME (N bytes), replacing a damaged
// entry" where that entry's data no longer inflated to what the file
// holds) or "  Keeping: ..." (the entry already held it), and
// the report closes with "  N files added to ARCHIVE", where N counts the
// files added or updated, followed by ", K kept as they were" when K > 0.
// The archiver's warnings go to ctx.notes.  An older archive that could not
// be read whole, which the archiver kept under another name while it wrote
// a fresh one, gets a line "  Damaged: ARCHIVE could not be read whole
// (WHY); kept as NAME, a fresh archive written" before the files' lines,
// and one for the sysop in ctx.notes; the archive counts as done.
//
// An archive that could not be written is left as it was (archiver.h); the
// result says why, in the words of the report ("error 101 at write
// KORVDATA.ZAR: ...; KORVDATA.ZAR left as it was").  A report that cannot
// be written is lost, as an interpreter's would be, and the archive still
// counts as done; the report's failure is the run's (AppendReport).
//
// Each file or entry that the archiver left out gets a line "  Left out:
// NAME: WHY" in the report, WHY followed by "; ARCHIVE keeps its older
// copy" when the archive still holds the file's entry of an earlier night;
// a file reached through another account's link, or one that was gone,
// replaced or no longer a regular file when it was read, also a line for
// the sysop in ctx.notes.  Names reach the report and the notes through
// EscapeControlBytes.
CommandResult ZipFilesBuiltin(RunContext& ctx, const std::string& archive,
                              const std::string& pattern, const std::string& report);

// Appends `text`, whole CR LF lines, to the report file `report` (created
// when missing) as a DOS tool appends to a text file.  A failure leaves the
// report as it was and the work goes on: a line "vestran: WHAT not written:
// LINUX PATH: error 101 at write Back.log: CAUSE; Back.log left as it was"
// in ctx.notes, and the run ends with that error unless a failure met
// earlier decided its status.  Only a report refused with a line for the
// sysop (a link that another account planted) throws, with that error.
void AppendReport(RunContext& ctx, const std::string& report, const std::string& text,
                  const std::string& what);

// `name` with each control byte (0x00 to 0x1F, 0x7F) written as "\xNN"
// (two upper-case hex digits): a name in the BBS tree is anybody's to
// choose, and the report and the sysop's lines land on terminals.
std::string EscapeControlBytes(const std::string& name);

}  // namespace vestran

#endif  // VESTRAN_JOBS_COMMAND_INTERPRETER_H_
