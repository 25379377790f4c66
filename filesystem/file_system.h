// Files by DOS name.
//
// The programs build every file name the way the BBS's own DOS tools do: a
// directory text from a record or the command line, joined to a fixed file
// name by plain concatenation ("C:\RG\DATA\" + "History.Dat").  A FileSystem
// takes such names as they are and finds the file; the real one translates
// them to Linux paths (dos_path.h), a test one keeps files in memory.
//
// Every failure throws RunError with the error number of error.h and a
// description of the operation and the name as the program spelled it, so
// that no caller can forget to check a result.
#ifndef VESTRAN_FILESYSTEM_FILE_SYSTEM_H_
#define VESTRAN_FILESYSTEM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dosnames/diagnosis.h"
#include "filesystem/night_folder.h"

namespace vestran {

// What a look at a name finds (FileSystem::Look).  Nothing is opened,
// created or changed: a FIFO or a device is looked at, never opened.
struct FileLook {
  enum Kind {
    kUnreachable,  // the name leads nowhere: see `error`
    kMissing,      // its directory is there, the name is not
    kFile,         // a regular file
    kDirectory,
    kOther,  // a FIFO, socket or device
  };
  Kind kind = kMissing;
  // kUnreachable: the error a use of the name would meet (3: a drive
  // without its variable, a directory on the way missing; 5: a symbolic
  // link another account made: `detail` says "LINUX PATH: CAUSE" of it).
  int error = 0;
  std::string detail;
  uint64_t size = 0;  // kFile
  // kFile, kDirectory: what this process may do with it, with its
  // effective ids (a directory is readable when it can be listed and
  // entered).
  bool readable = false;
  bool writable = false;
  // kMissing, kFile: whether entries can be made in the directory that
  // holds the name (a file created or replaced by a rename).
  bool directory_writable = false;
};

enum class OpenMode {
  kRead,       // an existing file, read only
  kReadWrite,  // an existing file, rewritten in place; never created, truncated or extended
  kCreate,     // created, or emptied when it exists (an entry of any case is replaced)
  kAppend,     // an existing file, every write goes to its end; never created
};

class File {
 public:
  virtual ~File() = default;

  // The name the file was opened under, as the program spelled it.
  virtual const std::string& name() const = 0;

  virtual uint64_t Size() = 0;

  // Reads up to `n` bytes at `pos` and returns how many it read: fewer than
  // `n` only at the end of the file.  A failed read throws (100).
  virtual size_t ReadAt(uint64_t pos, void* buf, size_t n) = 0;

  // Writes all `n` bytes at `pos`, or throws (101).
  virtual void WriteAt(uint64_t pos, const void* buf, size_t n) = 0;

  // Writes all `n` bytes at the end of the file, or throws (101).
  virtual void Append(const void* buf, size_t n) = 0;

  // Closes the file; a failure throws.  The destructor closes silently, for
  // the paths that leave through an exception.
  virtual void Close() = 0;
};

// A file written from its start over several steps (the bulletin, job by
// job) and put in place whole at the end: until Commit, a reader of the
// name finds the old file as it was.
class WholeFile {
 public:
  // A file not committed is dropped, and the old one stays; one written in
  // place keeps what was written.
  virtual ~WholeFile() = default;

  // The new file, open for appending.  Its Close does nothing: Commit and
  // the destructor close it.
  virtual File& file() = 0;

  // Whether it is written in the file itself, emptied first, because its
  // directory takes no new entry (a reader may then see it half written).
  virtual bool in_place() const = 0;

  // Puts the new file in place under its name, or throws; the old file then
  // stays.  Once only.
  virtual void Commit() = 0;
};

// Another's open file, used without owning it: every call goes to that
// file, except Close, which leaves it open for its owner.
class FileView : public File {
 public:
  explicit FileView(File& file) : file_(file) {}
  const std::string& name() const override { return file_.name(); }
  uint64_t Size() override { return file_.Size(); }
  size_t ReadAt(uint64_t pos, void* buf, size_t n) override { return file_.ReadAt(pos, buf, n); }
  void WriteAt(uint64_t pos, const void* buf, size_t n) override { file_.WriteAt(pos, buf, n); }
  void Append(const void* buf, size_t n) override { file_.Append(buf, n); }
  void Close() override {}

 private:
  File& file_;
};

// The file itself, emptied at the start: a WholeFile where no file can be
// made beside it.
class InPlaceWholeFile : public WholeFile {
 public:
  explicit InPlaceWholeFile(std::unique_ptr<File> file) : file_(std::move(file)), view_(*file_) {}
  File& file() override { return view_; }
  bool in_place() const override { return true; }
  void Commit() override { file_->Close(); }

 private:
  std::unique_ptr<File> file_;
  FileView view_;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual std::unique_ptr<File> Open(const std::string& dos_name, OpenMode mode) = 0;

  // Whether the file exists and can be opened for reading.
  virtual bool CanOpenForReading(const std::string& dos_name) = 0;

  // What `dos_name` is, looked at without opening it.  This one (for file
  // systems that only tell what CanOpenForReading tells) finds a readable
  // and writable file or nothing.
  virtual FileLook Look(const std::string& dos_name) {
    FileLook look;
    if (!CanOpenForReading(dos_name)) return look;
    std::unique_ptr<File> file = Open(dos_name, OpenMode::kRead);
    look.kind = FileLook::kFile;
    look.size = file->Size();
    look.readable = look.writable = look.directory_writable = true;
    file->Close();
    return look;
  }

  // Removes a file; a missing one is error 2.
  virtual void Remove(const std::string& dos_name) = 0;

  // Replaces the file with `bytes` as a whole: written beside it as a
  // temporary file and renamed into place, so that a failure or a kill leaves
  // either the old file or the new one.
  virtual void ReplaceWhole(const std::string& dos_name, const std::string& bytes) = 0;

  // Starts a new file for `dos_name`, to be put in place whole by its
  // Commit.  This one (for file systems without a Linux side) writes in
  // place: the file is created or emptied now.
  virtual std::unique_ptr<WholeFile> BeginWhole(const std::string& dos_name) {
    return std::make_unique<InPlaceWholeFile>(Open(dos_name, OpenMode::kCreate));
  }

  // Replaces the file at the Linux path `host_path` in the same way.  The
  // path is taken as written: no drive, no search without regard to case.
  // For files that the user names by their Linux path (the screen dump).
  // The real file system gives the new file the old one's mode, but as root
  // 0644 less the umask, whatever the old file had.
  virtual void ReplaceHostFile(const std::string& host_path, const std::string& bytes) = 0;

  // Copies the file `from` over the file `to` in the same way: the copy is
  // written beside `to` as a temporary file and renamed into place, so
  // that a failure or a kill leaves either the old `to` or a whole copy.
  // A `to` that is the same file as `from` is refused (error 5, nothing
  // written).
  virtual void CopyWhole(const std::string& from, const std::string& to) = 0;

  // The Linux path that `dos_name` stands for, for messages to the sysop
  // and for the run's locks; the name itself where it maps to none (an
  // unmapped drive, a missing directory on the way).  This one (for file
  // systems without a Linux side) gives the name as it is.
  virtual std::string LinuxPath(const std::string& dos_name) { return dos_name; }

  // The names (not paths) of the entries, in the directory where the name's
  // last component is looked up, that equal it without regard to ASCII
  // case, in byte order.  More than one where a tree copied from Linux
  // holds one DOS name in several spellings: a use of the name takes the
  // one LinuxPath ends in and leaves the others alone.  Empty where the
  // name is not found.  This one (for file systems that keep one spelling
  // of a name) gives none.
  virtual std::vector<std::string> EntriesOfTheSameName(const std::string& /*dos_name*/) {
    return {};
  }

  // The Linux path that `dos_name` spells, made absolute, whether or not
  // it leads anywhere: also where LinuxPath gives only the name because the
  // kernel could not follow a path that long.  Empty for a name that maps
  // to no place (an unmapped drive).  For measuring a path against the
  // kernel's limit before it is used.  This one gives LinuxPath.
  virtual std::string SpelledLinuxPath(const std::string& dos_name) { return LinuxPath(dos_name); }

  // Why an operation on `dos_name` that needed `need` failed with `code`
  // (0: CanOpenForReading said no), for the line after a run-time error
  // report or an error box (dosnames/diagnosis.h).  This one looks at
  // nothing: the Linux path and the error's meaning.
  virtual Diagnosis Diagnose(const std::string& dos_name, FileNeed /*need*/, int code) {
    return {LinuxPath(dos_name), ErrorMeaning(code)};
  }

  // Holds the directory of the Linux path `host_path` from now on, for
  // ReplaceHostFile: the file is then written in that directory, whatever
  // stands at its path by then.  This one (for file systems without a Linux
  // side) holds nothing.
  virtual void HoldDirectoryOf(const std::string& /*host_path*/) {}

  // Removes what a killed run of this program left in the current
  // directory under its temporary names (filesystem/temporary_file.h).  Only
  // called while the run holds the working directory's lock, so that no
  // file of a running program is taken.  This one has nothing to remove.
  virtual void RemoveLeftoverTemporaries() {}

  // The folder where the file `dos_name` really is (beside a trusted link's
  // target), for keeping its earlier nights (filesystem/night_folder.h); null
  // where the name leads to no folder, and on file systems without a Linux
  // side, where nothing is kept.
  virtual std::unique_ptr<NightFolder> OpenNightFolder(const std::string& /*dos_name*/) {
    return nullptr;
  }

  // Appends `lines`, whole CR LF lines, to a DOS text file the way DOS
  // programs append to one, so that the BBS and its DOS tools read them:
  //
  //   - A file that ends in Ctrl-Z (0x1A), as many DOS editors and tools
  //     leave a text file, gets the lines from the first 0x1A among its last
  //     128 bytes on: the lines are written over that 0x1A and whatever
  //     follows it, and what is left of those bytes is cut off once the
  //     lines are in (a DOS reader stops at the 0x1A, so lines after it
  //     would never be seen).  No 0x1A is added afterwards, as DOS
  //     appenders add none.  A 0x1A earlier in the file stays.
  //   - A file without one gets the lines in one piece at its end, through
  //     a descriptor opened for appending; so does a file that another
  //     program wrote to since its end was looked at.  A line the BBS
  //     appends meanwhile is never overwritten.
  //   - Whole or not at all: when the write fails (a full disk, a file-size
  //     limit, also one below the file's old length), the bytes written
  //     over are put back and the file cut to its old length, byte for
  //     byte as it was, so the BBS's next line is never glued to a piece of
  //     these.  Then error 101 at "write NAME"; also for a failed open that
  //     is not about finding the file or the right to it.
  //
  // A missing file is created (empty) when `create_if_missing`, otherwise
  // error 2 at "append NAME"; a name that is not a regular file is error 5.
  virtual void AppendText(const std::string& dos_name, const std::string& lines,
                          bool create_if_missing) = 0;
};

}  // namespace vestran

#endif  // VESTRAN_FILESYSTEM_FILE_SYSTEM_H_
