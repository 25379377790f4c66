#include "platform/zip_archiver.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace vestran {
namespace {

struct Candidate {
  std::string name;
  std::string host;
  uint64_t size;
};

// The directory part of a DOS file pattern (with its separator or drive)
// and the pattern of names after it.
void SplitPattern(const std::string& dos_pattern, std::string& dir, std::string& names) {
  size_t cut = dos_pattern.find_last_of("\\/");
  if (cut == std::string::npos && dos_pattern.size() >= 2 && dos_pattern[1] == ':') cut = 1;
  if (cut == std::string::npos) {
    dir.clear();
    names = dos_pattern;
  } else {
    dir = dos_pattern.substr(0, cut + 1);
    names = dos_pattern.substr(cut + 1);
  }
}

// The regular files of the directory that match, in byte order of their
// names, leaving out the archive itself (when the archive lies in that
// directory, "*.*" would otherwise take it in).
std::vector<Candidate> MatchingFiles(const std::string& dos_pattern, const Environment& env,
                                     const std::string& archive_host) {
  std::string dos_dir, names;
  SplitPattern(dos_pattern, dos_dir, names);
  std::string host_dir = ".";
  if (!dos_dir.empty()) {
    ResolvedPath dir = ResolveDosPath(dos_dir, env);
    if (dir.error != 0 || !dir.exists) throw RunError(kPathNotFound, Where("find", dos_pattern));
    host_dir = dir.host;
  }
  DIR* listing = ::opendir(host_dir.c_str());
  if (listing == nullptr) {
    throw RunError(ErrorCodeFromErrno(errno, false), Where("find", dos_pattern));
  }
  struct stat archive_st;
  bool have_archive = ::stat(archive_host.c_str(), &archive_st) == 0;
  std::vector<Candidate> found;
  while (dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchesDosPattern(names, name)) continue;
    std::string host = host_dir + "/" + name;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (have_archive && st.st_dev == archive_st.st_dev && st.st_ino == archive_st.st_ino) continue;
    found.push_back({name, host, static_cast<uint64_t>(st.st_size)});
  }
  ::closedir(listing);
  std::sort(found.begin(), found.end(),
            [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
  return found;
}

[[noreturn]] void FailZip(zip_t* zip, const std::string& archive, const char* what) {
  std::string message = zip_strerror(zip);
  zip_discard(zip);
  throw RunError(kDiskWriteError, Where(what, archive) + ": " + message);
}

}  // namespace

std::vector<ArchivedFile> ZipArchiver::AddMatching(const std::string& archive,
                                                   const std::string& dos_pattern) {
  ResolvedPath archive_path = ResolveDosPath(archive, env_);
  if (archive_path.error != 0) throw RunError(archive_path.error, Where("create", archive));
  std::vector<Candidate> files = MatchingFiles(dos_pattern, env_, archive_path.host);

  int error = 0;
  zip_t* zip = zip_open(archive_path.host.c_str(), ZIP_CREATE, &error);
  if (zip == nullptr) {
    zip_error_t details;
    zip_error_init_with_code(&details, error);
    std::string message = zip_error_strerror(&details);
    zip_error_fini(&details);
    throw RunError(kAccessDenied, Where("open", archive) + ": " + message);
  }
  std::vector<ArchivedFile> added;
  for (const Candidate& file : files) {
    zip_source_t* source = zip_source_file(zip, file.host.c_str(), 0, 0);
    if (source == nullptr) FailZip(zip, archive, "add to");
    // An entry of the same spelling is replaced; otherwise one that differs
    // only in case is replaced and takes the file's spelling.
    zip_int64_t index = zip_name_locate(zip, file.name.c_str(), 0);
    bool rename = false;
    if (index < 0) {
      index = zip_name_locate(zip, file.name.c_str(), ZIP_FL_NOCASE);
      rename = index >= 0;
    }
    if (index >= 0) {
      if (zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0) != 0) {
        zip_source_free(source);
        FailZip(zip, archive, "add to");
      }
      if (rename &&
          zip_file_rename(zip, static_cast<zip_uint64_t>(index), file.name.c_str(), 0) != 0) {
        FailZip(zip, archive, "add to");
      }
    } else if (zip_file_add(zip, file.name.c_str(), source, ZIP_FL_ENC_GUESS) < 0) {
      zip_source_free(source);
      FailZip(zip, archive, "add to");
    }
    added.push_back({file.name, file.size, index >= 0});
  }
  // libzip writes the new archive to a temporary file beside the old one and
  // renames it into place; on failure the old archive stays.
  if (zip_close(zip) != 0) FailZip(zip, archive, "write");
  return added;
}

}  // namespace vestran
