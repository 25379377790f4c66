// Reading the first records of Laston.dat (layout in last_caller_record.h).
//
// The last-callers bulletin shows records 7 down to 0 and fills in a
// placeholder for each record the file does not hold: a BBS that has had
// fewer than eight calls has a short file.  The records are read in one
// piece rather than one system call each.
#ifndef VESTRAN_BBSDATA_LAST_CALLER_FILE_H_
#define VESTRAN_BBSDATA_LAST_CALLER_FILE_H_

#include <string>
#include <vector>

#include "bbsdata/last_caller_record.h"
#include "platform/file_system.h"

namespace vestran {

// The last-callers file's name inside DataPath.
inline constexpr char kLastCallerFileName[] = "Laston.dat";

// Records 0 to count - 1 of `file_name` as far as the file holds them whole,
// in file order: fewer than `count` for a short file, none for an empty
// one.  The bytes of a trailing partial record are never taken.  A missing
// file is error 2; a read that the system reports as failed (a bad disk) is
// error 100, never mistaken for a short file.
std::vector<LastCallerRecord> ReadLeadingLastCallers(FileSystem& fs, const std::string& file_name,
                                                     size_t count);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_LAST_CALLER_FILE_H_
