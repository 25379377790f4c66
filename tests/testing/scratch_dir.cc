/*
 * Creates real directories for tests and undoes them through object lifetime. ScratchDir makes its
 * directory in the constructor and keeps the name in path_, from which the other methods build
 * their paths; the destructor and Remove share one recursive delete. CurrentDirectoryIn saves and
 * restores the process's working directory in the same scoped way.
 */
#include "tests/testing/scratch_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vestran {
namespace {

// Removes `path` and what it holds; a directory a test locked is opened up
// first.  Links are removed, never followed.
void RemoveTree(const std::string& path) {
  struct stat st;
  // A name that does not exist ends here quietly, so removing something twice does no harm.
  if (::lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  ::chmod(path.c_str(), 0700);
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") RemoveTree(path + "/" + name);
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

}  // namespace

ScratchDir::ScratchDir(const std::string& tag) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("vestran-" + tag + "-XXXXXX")).string();
  // mkdtemp fills in the X's inside the buffer itself, so `pattern` holds the real name only after
  // this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
  ::chmod(path_.c_str(), 0755);
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

void ScratchDir::Write(const std::string& relative, const std::string& bytes) const {
  std::ofstream(Path(relative), std::ios::binary) << bytes;
}

std::string ScratchDir::Read(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream bytes;
  // An unopened or empty file inserts nothing, which leaves the result empty.
  bytes << in.rdbuf();
  return bytes.str();
}

void ScratchDir::Remove(const std::string& relative) const { RemoveTree(Path(relative)); }

bool ScratchDir::Exists(const std::string& relative) const {
  struct stat st;
  return ::lstat(Path(relative).c_str(), &st) == 0;
}

std::set<std::string> ScratchDir::Entries(const std::string& relative) const {
  std::set<std::string> names;
  // Gives an empty set when the directory cannot be opened.
  if (DIR* dir = ::opendir((relative.empty() ? path_ : Path(relative)).c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
  }
  return names;
}

CurrentDirectoryIn::CurrentDirectoryIn(const std::string& dir)
    : old_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

CurrentDirectoryIn::~CurrentDirectoryIn() {
  std::error_code ignored;
  // The error_code form keeps a failed return from throwing out of the destructor.
  std::filesystem::current_path(old_, ignored);
}

std::string ExpandTokens(std::string text,
                         const std::vector<std::pair<std::string, std::string>>& tokens) {
  for (const auto& [token, value] : tokens) {
    // Stepping past the inserted value keeps a value that contains its own token from being
    // expanded again; later tokens do search the text inserted by earlier ones, so their order
    // matters.
    for (size_t at = 0; (at = text.find(token, at)) != std::string::npos; at += value.size()) {
      text.replace(at, token.size(), value);
    }
  }
  return text;
}

}  // namespace vestran
