// Reading Users.dat from front to back.
//
// The user file grows with the BBS (1567 bytes an account in the mid-1990s
// release, 512 or 562 in the later ones), so it is never
// held whole: a reader keeps one block of records and fetches the next block
// when it has handed that one out.  Its memory stays the same whatever the
// size of the file, and it asks the system for a block at a time, never for
// one record at a time.
//
// The reader follows the BBS tools' protocol for the file:
//   - Opening reads record 0, the BBS's "no user" record, and passes over it;
//     a file that does not hold one whole record fails right there (100).
//   - ReadNext hands out records 1, 2, ... in file order.  The number of
//     records is the file's size at opening divided by the record size; the bytes of a
//     trailing partial record are never read.
//   - AtEnd tells whether every whole record has been handed out; a ReadNext
//     past that point is a read past the end of the file (100).
// So a job that reads a record and then tests for the end (the birthday
// list) fails with 100 on a file that holds only record 0, and one that tests
// first simply finds nothing.
//
// The file is opened read only; rewriting records in place is a separate
// pass over the file.
#ifndef VESTRAN_BBSDATA_USER_FILE_H_
#define VESTRAN_BBSDATA_USER_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bbsdata/user_record.h"
#include "filesystem/file_system.h"

namespace vestran {

// The user file's name inside DataPath.
inline constexpr char kUserFileName[] = "Users.dat";

class UserFileReader {
 public:
  // 64 records: about 100 KB a read.
  static constexpr size_t kRecordsPerBlock = 64;

  // Opens `file_name` (a full DOS name, such as DataPath + kUserFileName) and
  // reads record 0.  A missing file is error 2, one without a whole record
  // error 100.
  UserFileReader(FileSystem& fs, const std::string& file_name,
                 size_t records_per_block = kRecordsPerBlock)
      : UserFileReader(fs, file_name, UserRecord::kMid1990s, records_per_block) {}
  // The same in the user record layout of a BBS release.
  UserFileReader(FileSystem& fs, const std::string& file_name, const UserLayout& layout,
                 size_t records_per_block = kRecordsPerBlock);

  UserFileReader(const UserFileReader&) = delete;
  UserFileReader& operator=(const UserFileReader&) = delete;

  // Whole records in the file, record 0 included.
  uint64_t record_count() const { return count_; }
  // The number of the record that ReadNext reads.
  uint64_t position() const { return next_; }
  // True once every whole record has been read.
  bool AtEnd() const { return next_ >= count_; }

  // Reads the record at the position into `record` and moves on by one.
  // Past the last whole record: error 100.
  void ReadNext(UserRecord& record);

  // Closes the file; failures throw.  Destroying the reader closes it
  // silently.
  void Close();

 private:
  // Fetches the block that starts at the position.
  void FillBlock();

  std::unique_ptr<File> file_;
  const UserLayout& layout_;
  size_t record_size_;
  size_t records_per_block_;
  uint64_t count_ = 0;
  uint64_t next_ = 0;
  std::vector<uint8_t> block_;
  uint64_t block_first_ = 0;  // record number of block_[0]
  size_t block_records_ = 0;  // whole records held in block_
};

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_USER_FILE_H_
