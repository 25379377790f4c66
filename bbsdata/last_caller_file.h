// Reading Laston.dat (layouts in last_caller_record.h).
//
// The last-callers bulletin shows the eight newest calls and fills in a
// placeholder for each the file does not hold: a BBS that has had fewer
// than eight calls has a short file (and 1.x empties the file at every day
// change).  The records are read in blocks rather than one system call
// each, and never all at once: the file is the BBS's, of any size.
#ifndef VESTRAN_BBSDATA_LAST_CALLER_FILE_H_
#define VESTRAN_BBSDATA_LAST_CALLER_FILE_H_

#include <functional>
#include <string>
#include <vector>

#include "bbsdata/last_caller_record.h"
#include "filesystem/file_system.h"

namespace vestran {

// The last-callers file's name inside DataPath.
inline constexpr char kLastCallerFileName[] = "Laston.dat";

// Records 0 to count - 1 of `file_name` (mid-1990s layout) as far as the
// file holds them whole, in file order: fewer than `count` for a short
// file, none for an empty one.  The bytes of a trailing partial record are
// never taken.  A missing file is error 2 (or no record, where the BBS
// removes the file at its day change); a read that the system reports
// as failed (a bad disk) is error 100, never mistaken for a short file.
std::vector<LastCallerRecord> ReadLeadingLastCallers(FileSystem& fs, const std::string& file_name,
                                                     size_t count);

// The `count` newest calls, newest first, that the BBS's own list of
// callers shows: in a file of the newest call first, its first records;
// in one of the newest call last, its last records from the end backward,
// passing over the callers who chose to be unseen.  Fewer when the file
// holds fewer.  Errors as above.
std::vector<LastCallerRecord> ReadNewestCallers(FileSystem& fs, const std::string& file_name,
                                                const LastCallerLayout& layout, size_t count);

// Hands every whole record of `file_name` to `visit`, in file order.
// Errors as above.
void ForEachLastCaller(FileSystem& fs, const std::string& file_name, const LastCallerLayout& layout,
                       const std::function<void(const LastCallerRecord&)>& visit);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_LAST_CALLER_FILE_H_
