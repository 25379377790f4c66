// The command interpreter that the ranking and the nightly backup start.
//
// The jobs build the command lines that the BBS's DOS tools handed to
// COMMAND.COM ("/C Copy C:\RG\DATA\Users.dat Users.Bak >>KEB.DAT").  When
// COMSPEC names a program, that program is started directly (never through a
// shell) with the line as its one argument and waited for; neither the start
// nor the exit status is checked.  When COMSPEC is not set, or empty, the
// tool does the same work itself from the values the line was built of,
// without a shell and without parsing the text.
#ifndef VESTRAN_JOBS_COMMAND_INTERPRETER_H_
#define VESTRAN_JOBS_COMMAND_INTERPRETER_H_

#include <functional>
#include <string>

#include "core/run_context.h"

namespace vestran {

// Runs `line` with the program COMSPEC names (read anew for every command),
// or else calls `builtin`.
void RunCommand(RunContext& ctx, const std::string& line, const std::function<void()>& builtin);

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
// all and in place of a closing Ctrl-Z.  Nothing here ends the run: the jobs check
// none of the archiver's work.
//
// Each file or entry that the archiver left out gets a line "  Left out:
// NAME: WHY" in the report; one reached through another account's link
// also a line for the sysop in ctx.notes.  Names reach the report and the
// notes through EscapeControlBytes.
void ZipFilesBuiltin(RunContext& ctx, const std::string& archive, const std::string& pattern,
                     const std::string& report);

// `name` with each control byte (0x00 to 0x1F, 0x7F) written as "\xNN"
// (two upper-case hex digits): a name in the BBS tree is anybody's to
// choose, and the report and the sysop's lines land on terminals.
std::string EscapeControlBytes(const std::string& name);

}  // namespace vestran

#endif  // VESTRAN_JOBS_COMMAND_INTERPRETER_H_
