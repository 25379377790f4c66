// The rewrite pass over Users.dat: the one way the tool changes the BBS's
// user file.
//
// The file is opened as it stands and is never created, truncated, extended
// or replaced: the BBS may have it open, and every byte outside the fields a
// job changes belongs to it.  Record 0 (no user) is read and passed over but
// never written; a trailing partial record is neither read nor written.
//
// Records are read kBlockRecords at a time and changed in memory.  Only the
// records whose bytes changed are written back: the BBS may write a caller's
// record while the caller is online, between this pass's read and its
// write, and a record the job did not change must keep what the BBS wrote.
// A run of consecutive changed records goes out in one write; a record that
// did not change is never written, not even between two that did.  A write
// never spans two blocks.  The file ends as rewriting every record would
// leave it.
//
// Why 42 records (65,814 bytes of the mid-1990s release's): the pass is bound by copying memory,
// not by system calls, and at 64 KiB a 200,000-user file takes about 4,800 reads; the block stays
// in the processor's cache while it is changed; and memory does not grow with the file.  What a run
// that stops midway leaves:
//
//   - A failed write (a full disk, a file-size limit, an I/O error) ends the
//     pass with error 101.  Every record written before the failing one
//     keeps its new bytes; the record that was being written when the write
//     failed is written back with the bytes it had; the records after it
//     are as they were.  So every record is either as it was or as the job
//     made it, and the records before the failure carry the job's change,
//     as a rewrite record by record leaves them.
//   - A kill can cut one write short.  Records before that write are as the
//     job made them, records after it as they were; within it the kernel
//     copies from its start onward, so only the record where it stopped can
//     hold old and new bytes, and nothing outside one run of changed records
//     within one block of 42.
#ifndef VESTRAN_BBSDATA_USER_REWRITE_H_
#define VESTRAN_BBSDATA_USER_REWRITE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "bbsdata/user_record.h"
#include "filesystem/file_system.h"

namespace vestran {

// The two loop forms of the jobs.  They differ only for a file that holds
// record 0 alone.
enum class UserLoop {
  kReadThenTest,  // reads a user, then tests for the end: no user is error 100
  kTestThenRead,  // tests for the end before each read: no user, no change
};

inline constexpr size_t kUserBlockRecords = 42;

// Opens the user file `dos_name`, passes over record 0 and hands every user
// record, in file order, to `change`, which may change its fields; writes
// back what changed and closes the file.  Returns the number of users.
// Failures throw RunError: the open (2, 3, 5), a file without record 0 or
// a short read (100), a failed write (101).
// The records are those of `layout`, the user record of the BBS release.
uint64_t RewriteUsers(FileSystem& fs, const std::string& dos_name, const UserLayout& layout,
                      UserLoop loop, const std::function<void(UserRecord&)>& change,
                      size_t block_records = kUserBlockRecords);
// In the mid-1990s release's layout.
inline uint64_t RewriteUsers(FileSystem& fs, const std::string& dos_name, UserLoop loop,
                             const std::function<void(UserRecord&)>& change,
                             size_t block_records = kUserBlockRecords) {
  return RewriteUsers(fs, dos_name, UserRecord::kMid1990s, loop, change, block_records);
}

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_USER_REWRITE_H_
