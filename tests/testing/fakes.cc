/*
 * Keeps files as byte strings in maps keyed by one normal form of the DOS name, so that different
 * spellings of a name meet the same bytes, access flags, size limit and planned failures. Open
 * hands out a handle that holds the key rather than the bytes, and its reads and writes go back to
 * those shared maps. Opening, removing, replacing and appending first record the name as spelled,
 * then raise a planned failure, then check that the target exists or can exist, and change
 * contents last. The records therefore show failed attempts too.
 */
#include "tests/testing/fakes.h"

#include "dosnames/dos_path.h"
#include "filesystem/file_io.h"
#include "system/error.h"

namespace vestran::testing {

// Looks its file up by key on each access, so a change made through the file system or another
// handle shows at once, and using a handle whose file has been removed throws kDiskReadError.
class FakeFile : public File {
 public:
  FakeFile(FakeFileSystem& fs, std::string key, std::string name, bool writable)
      : fs_(fs), key_(std::move(key)), name_(std::move(name)), writable_(writable) {}

  const std::string& name() const override { return name_; }

  uint64_t Size() override { return Data().size(); }

  size_t ReadAt(uint64_t pos, void* buf, size_t n) override {
    fs_.read_calls_++;
    fs_.MaybeFail(key_, FakeFileSystem::Op::kRead, "read", name_);
    const std::string& data = Data();
    if (pos >= data.size()) return 0;
    // With 10 bytes held, a read of 4 at position 8 gets 2. The check above keeps the subtraction
    // from wrapping below zero.
    size_t got = std::min<uint64_t>(n, data.size() - pos);
    data.copy(static_cast<char*>(buf), got, pos);
    return got;
  }

  void WriteAt(uint64_t pos, const void* buf, size_t n) override {
    if (!writable_) throw RunError(kAccessDenied, Where("write", name_));
    // Recorded after the read-only check but before a planned failure or the size limit can throw,
    // so a write refused for the open mode leaves no entry.
    fs_.writes_[key_].push_back({pos, n});
    fs_.MaybeFail(key_, FakeFileSystem::Op::kWrite, "write", name_);
    std::string& data = Data();
    size_t fits = n;
    auto limit = fs_.limits_.find(key_);
    if (limit != fs_.limits_.end() && pos + n > limit->second) {
      // With a limit of 100, a write of 20 at position 90 has room for 10 bytes; those are stored
      // before the throw below.
      fits = pos >= limit->second ? 0 : limit->second - pos;
    }
    // Grows the file first, filling a gap before `pos` with zero bytes, because replace throws
    // when its position lies past the end.
    if (data.size() < pos + fits) data.resize(pos + fits);
    data.replace(pos, fits, static_cast<const char*>(buf), fits);
    if (fits < n) throw RunError(kDiskWriteError, Where("write", name_));
  }

  void Append(const void* buf, size_t n) override { WriteAt(Data().size(), buf, n); }

  void Close() override {}

 private:
  std::string& Data() {
    auto it = fs_.files_.find(key_);
    if (it == fs_.files_.end()) throw RunError(kDiskReadError, Where("read", name_));
    return it->second;
  }

  // The file system must outlive the handle, which keeps only a reference.
  FakeFileSystem& fs_;
  std::string key_;
  std::string name_;
  bool writable_;
};

// Upper-cases, turns slashes into backslashes, folds runs of them into one and drops those at the
// end: "c:/rg//data/" becomes "C:\RG\DATA", and "C:\" becomes "C:".
std::string FakeFileSystem::Key(const std::string& dos_name) {
  std::string key;
  for (char c : dos_name) {
    if (c == '/') c = '\\';
    c = AsciiUpper(c);
    if (c == '\\' && !key.empty() && key.back() == '\\') continue;
    key += c;
  }
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

std::string FakeFileSystem::ParentKey(const std::string& key) {
  size_t slash = key.rfind('\\');
  if (slash == std::string::npos) {
    // "C:NAME" lies in the drive's root; a bare name in the current directory.
    if (key.size() > 2 && key[1] == ':') return key.substr(0, 2);
    return "";
  }
  return key.substr(0, slash);
}

bool FakeFileSystem::DirectoryExists(const std::string& key) const {
  return key.empty() || directories_.count(key) > 0;
}

void FakeFileSystem::AddDirectory(const std::string& dos_dir) {
  // Adds the directory and its ancestors: "C:\RG\DATA" adds itself, "C:\RG" and "C:", whose parent
  // is the empty key that ends the loop.
  for (std::string key = Key(dos_dir); !key.empty(); key = ParentKey(key)) {
    directories_.insert(key);
  }
}

void FakeFileSystem::AddFile(const std::string& dos_name, const std::string& bytes) {
  std::string key = Key(dos_name);
  AddDirectory(ParentKey(key));
  files_[key] = bytes;
}

bool FakeFileSystem::Exists(const std::string& dos_name) const {
  return files_.count(Key(dos_name)) > 0;
}

std::string FakeFileSystem::Contents(const std::string& dos_name) const {
  auto it = files_.find(Key(dos_name));
  return it == files_.end() ? std::string() : it->second;
}

void FakeFileSystem::RemoveFile(const std::string& dos_name) { files_.erase(Key(dos_name)); }

void FakeFileSystem::FailOn(const std::string& dos_name, Op op, int code, bool sticky) {
  // A multimap, so several failures can wait on one name; those for the same operation are raised
  // in the order they were set.
  failures_.insert({Key(dos_name), Failure{op, code, sticky}});
}

void FakeFileSystem::LimitSize(const std::string& dos_name, uint64_t limit) {
  limits_[Key(dos_name)] = limit;
}

void FakeFileSystem::MaybeFail(const std::string& key, Op op, const char* verb,
                               const std::string& name) {
  auto range = failures_.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.op != op) continue;
    // Copied out first, because erasing the entry invalidates `it`; the throw then leaves the loop
    // before the iterator is used again.
    int code = it->second.code;
    if (!it->second.sticky) failures_.erase(it);
    throw RunError(code, Where(verb, name));
  }
}

void FakeFileSystem::CopyWhole(const std::string& from, const std::string& to) {
  // The source is read to its end before the target is touched, so a failure here leaves the
  // target as it was.
  std::unique_ptr<File> source = Open(from, OpenMode::kRead);
  std::string bytes = ReadWholeFile(*source);
  source->Close();
  ReplaceWhole(to, bytes);
}

std::unique_ptr<File> FakeFileSystem::Open(const std::string& dos_name, OpenMode mode) {
  opens_.push_back("open " + dos_name);
  names_used_.push_back(dos_name);
  const char* verb = mode == OpenMode::kCreate   ? "create"
                     : mode == OpenMode::kAppend ? "append"
                                                 : "open";
  if (mode != OpenMode::kRead) changes_.push_back(std::string(verb) + " " + dos_name);
  std::string key = Key(dos_name);
  MaybeFail(key, Op::kOpen, verb, dos_name);
  if (!DirectoryExists(ParentKey(key))) throw RunError(kPathNotFound, Where(verb, dos_name));
  if (directories_.count(key)) throw RunError(kAccessDenied, Where(verb, dos_name));
  // Creating empties an existing file at once, while the other modes, append included, need the
  // file to exist already.
  if (mode == OpenMode::kCreate) {
    files_[key].clear();
  } else if (!files_.count(key)) {
    throw RunError(kFileNotFound, Where(verb, dos_name));
  }
  return std::make_unique<FakeFile>(*this, key, dos_name, mode != OpenMode::kRead);
}

bool FakeFileSystem::CanOpenForReading(const std::string& dos_name) {
  names_used_.push_back(dos_name);
  // Answers from presence alone: planned failures and the flags of SetAccess play no part.
  return files_.count(Key(dos_name)) > 0;
}

FileLook FakeFileSystem::Look(const std::string& dos_name) {
  names_used_.push_back(dos_name);
  const std::string key = Key(dos_name);
  FileLook look;
  if (!DirectoryExists(ParentKey(key)) && !DirectoryExists(key)) {
    look.kind = FileLook::kUnreachable;
    look.error = kPathNotFound;
    return look;
  }
  auto access = [&](const std::string& k) {
    auto it = access_.find(k);
    return it == access_.end() ? Access{true, true} : it->second;
  };
  look.directory_writable = access(ParentKey(key)).writable;
  if (key.empty() || directories_.count(key)) {
    look.kind = FileLook::kDirectory;
  } else if (auto file = files_.find(key); file != files_.end()) {
    look.kind = FileLook::kFile;
    look.size = file->second.size();
  } else {
    // A missing name keeps the defaults of FileLook, apart from `directory_writable` set above.
    return look;
  }
  look.readable = access(key).readable;
  look.writable = access(key).writable;
  return look;
}

void FakeFileSystem::SetAccess(const std::string& dos_name, bool readable, bool writable) {
  access_[Key(dos_name)] = {readable, writable};
}

void FakeFileSystem::Remove(const std::string& dos_name) {
  changes_.push_back("remove " + dos_name);
  names_used_.push_back(dos_name);
  std::string key = Key(dos_name);
  MaybeFail(key, Op::kRemove, "remove", dos_name);
  if (!files_.erase(key)) throw RunError(kFileNotFound, Where("remove", dos_name));
}

void FakeFileSystem::ReplaceWhole(const std::string& dos_name, const std::string& bytes) {
  changes_.push_back("replace " + dos_name);
  names_used_.push_back(dos_name);
  std::string key = Key(dos_name);
  MaybeFail(key, Op::kReplace, "create", dos_name);
  if (!DirectoryExists(ParentKey(key))) throw RunError(kPathNotFound, Where("create", dos_name));
  // Stored in one step, outside WriteAt, so LimitSize and kWrite failures do not apply and Writes
  // gains no entry.
  files_[key] = bytes;
}

std::vector<FakeFileSystem::WriteCall> FakeFileSystem::Writes(const std::string& dos_name) const {
  auto it = writes_.find(Key(dos_name));
  return it == writes_.end() ? std::vector<WriteCall>() : it->second;
}

void FakeFileSystem::AppendText(const std::string& dos_name, const std::string& lines,
                                bool create_if_missing) {
  opens_.push_back("open " + dos_name);
  changes_.push_back("append " + dos_name);
  names_used_.push_back(dos_name);
  std::string key = Key(dos_name);
  MaybeFail(key, Op::kOpen, "append", dos_name);
  if (!DirectoryExists(ParentKey(key))) throw RunError(kPathNotFound, Where("append", dos_name));
  if (directories_.count(key)) throw RunError(kAccessDenied, Where("append", dos_name));
  if (!files_.count(key)) {
    if (!create_if_missing) throw RunError(kFileNotFound, Where("append", dos_name));
    files_[key].clear();
  }
  std::string& data = files_[key];
  size_t cut = data.size();
  if (!data.empty()) {
    read_calls_++;
    MaybeFail(key, Op::kRead, "read", dos_name);
    // Looks for the end mark in the last 128 bytes only: in a file of 200 bytes the search starts
    // at 72. The new text begins at the first mark found there, or at the end of the file without
    // one.
    size_t z = data.find('\x1A', data.size() - std::min<size_t>(128, data.size()));
    if (z != std::string::npos) cut = z;
  }
  const std::string tail = data.substr(cut);
  data.resize(cut);
  try {
    // Writes through a handle so that the size limit, planned write failures and the record of
    // writes work as for an opened file.
    FakeFile(*this, key, dos_name, /*writable=*/true).Append(lines.data(), lines.size());
  } catch (const RunError&) {
    std::string& now = files_[key];
    // Part of the text may have been stored before the throw, so it is cut off again before the
    // saved tail goes back.
    now.resize(cut);
    now += tail;
    throw;
  }
}

void FakeFileSystem::ReplaceHostFile(const std::string& host_path, const std::string& bytes) {
  ReplaceWhole(host_path, bytes);
}

std::unique_ptr<NightFolder> FakeFileSystem::OpenNightFolder(const std::string& dos_name) {
  names_used_.push_back(dos_name);
  return nullptr;
}

ScriptedKeyBytes::ScriptedKeyBytes(const std::string& bytes) {
  // The cast keeps bytes from 0x80 up positive where char is signed; otherwise they could pass for
  // the negative values that stand for a timeout or a break.
  for (char c : bytes) values_.push_back(static_cast<uint8_t>(c));
}

int ScriptedKeyBytes::Next(int wait_ms) {
  waits.push_back(wait_ms);
  // Once the values run out, each further call returns kEnd, and its wait is still recorded.
  return next_ < values_.size() ? values_[next_++] : kEnd;
}

}  // namespace vestran::testing
