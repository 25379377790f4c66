// The writing half of PosixFileSystem::AppendText (file_system.h), on a file
// that is already open.
#ifndef VESTRAN_FILESYSTEM_POSIX_TEXT_APPEND_H_
#define VESTRAN_FILESYSTEM_POSIX_TEXT_APPEND_H_

#include <functional>
#include <string>

namespace vestran {

// Appends `lines` to the regular file open as `fd` the way DOS programs
// append, whole or not at all; `fd` was opened with O_APPEND, and with read
// access when `readable` (without it the lines go after the file's end).
// Failures throw RunError at "read NAME" or "write NAME".  `after_look`, when
// set, runs once the file's end has been looked at, before the check that
// the file has not changed since: a test plays another appender there.
void AppendDosLines(int fd, bool readable, const std::string& lines, const std::string& dos_name,
                    const std::function<void()>& after_look = {});

}  // namespace vestran

#endif  // VESTRAN_FILESYSTEM_POSIX_TEXT_APPEND_H_
