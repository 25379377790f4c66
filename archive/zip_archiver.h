// The Archiver of the running system: ZIP archives written with libzip, DOS
// names translated by dos_path.h.
#ifndef VESTRAN_ARCHIVE_ZIP_ARCHIVER_H_
#define VESTRAN_ARCHIVE_ZIP_ARCHIVER_H_

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "archive/archive_listing.h"
#include "archive/archiver.h"
#include "filesystem/posix_file_system.h"
#include "system/environment.h"

namespace vestran {

// The new archive is made as a temporary file (filesystem/temporary_file.h)
// named with `temporary_prefix`, the running program's own, and so are the
// scratch files of the compression.
//
// The files to compress are deflated on as many threads as the process has
// cores (archive/worker_threads.h), no more than VESTRAN_THREADS says; a
// bad value of it is reported once, in the `warnings` of the first archive
// written.  The threads deflate the files in blocks of 1 MiB, each into a
// scratch file of its own with fixed buffers; the archive is then written
// by libzip, in the order of the names, copying the deflated data as it
// is.  The entries are the same whatever the number of threads.  A file
// that the older archive holds with its size, time and CRC-32 is only read
// for its CRC, and its entry stays as it is.
//
// A file that is gone, replaced or no longer a regular file when one of its
// reads opens it is left out (LeftOutEntry), and the archive is written
// without it, keeping the older archive's entry of its name.
class ZipArchiver : public Archiver {
 public:
  // Archives and the files of their patterns are walked by `fs`, from the
  // folders it holds (posix_file_system.h).
  ZipArchiver(PosixFileSystem& fs, const Environment& env, std::string temporary_prefix);
  ArchiveResult AddMatching(const std::string& archive, const std::string& dos_pattern) override;

  size_t threads() const { return threads_; }

  // For tests: `hook` is called before every open of a file to read it
  // (block_deflate.h), on the thread that reads it, so that the file can be
  // changed at a chosen moment.
  void SetBeforeOpenForTesting(BeforeOpen hook) { before_open_ = std::move(hook); }
  void BeforeReplacingNext(std::function<void()> hook) override {
    before_replacing_ = std::move(hook);
  }

 private:
  void HandOverWarning(ArchiveResult& result);

  PosixFileSystem& fs_;
  const Environment& env_;
  const std::string temporary_prefix_;
  size_t threads_ = 1;
  std::string warning_;  // until the first result carries it
  BeforeOpen before_open_;
  std::function<void()> before_replacing_;
};

}  // namespace vestran

#endif  // VESTRAN_ARCHIVE_ZIP_ARCHIVER_H_
