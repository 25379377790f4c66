// The lines for the sysop after a run-time error report, made from what
// the file system finds of the name that failed (dosnames/diagnosis.h).
#ifndef VESTRAN_FILESYSTEM_ERROR_LINES_H_
#define VESTRAN_FILESYSTEM_ERROR_LINES_H_

#include <string>

#include "filesystem/file_system.h"
#include "system/error.h"

namespace vestran {

// The line after a run-time error report: the error's own detail when it
// has one; else "PROGRAM: cannot WHERE: LINUX PATH: CAUSE" for an operation
// on a file, the cause from `fs` (FileSystem::Diagnose) unless
// `known_cause` gives it; else "PROGRAM: WHERE: WORKING DIRECTORY: MEANING".
std::string RunErrorLine(const std::string& program, const RunError& error, FileSystem& fs,
                         const std::string& known_cause = "");

// The working directory as the file system names it ("." when it has no
// Linux side): the path of a line about no file in particular.
std::string WorkingDirectoryOf(FileSystem& fs);

}  // namespace vestran

#endif  // VESTRAN_FILESYSTEM_ERROR_LINES_H_
