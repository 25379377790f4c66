// A scratch directory for the tests that work on real files: made empty
// under the system's temporary directory, and removed with everything in
// it, also what a test made unreadable, when the object goes.
#ifndef VESTRAN_TESTS_TESTING_SCRATCH_DIR_H_
#define VESTRAN_TESTS_TESTING_SCRATCH_DIR_H_

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vestran {

class ScratchDir {
 public:
  // `tag` goes into the directory's name, to tell whose a leftover is.
  explicit ScratchDir(const std::string& tag = "test");
  ~ScratchDir();

  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory, mode 0755, so that another account can enter it.
  const std::string& path() const { return path_; }
  // A name below it: path() + "/" + `relative`.
  std::string Path(const std::string& relative) const { return path_ + "/" + relative; }

  void Write(const std::string& relative, const std::string& bytes) const;
  // The file's bytes; empty when it cannot be read.
  std::string Read(const std::string& relative) const;
  // Whether anything of that name is there (a dangling link counts).
  bool Exists(const std::string& relative) const;
  // Removes a file, or a directory with everything in it, below it.
  void Remove(const std::string& relative) const;
  // The names in a directory below it ("" for itself), without "." and "..".
  std::set<std::string> Entries(const std::string& relative = "") const;

 private:
  std::string path_;
};

// The current directory moved to `dir` for as long as the object lives
// (a test's fixture member), and back to where it was after.
class CurrentDirectoryIn {
 public:
  explicit CurrentDirectoryIn(const std::string& dir);
  ~CurrentDirectoryIn();
  CurrentDirectoryIn(const CurrentDirectoryIn&) = delete;
  CurrentDirectoryIn& operator=(const CurrentDirectoryIn&) = delete;

 private:
  std::filesystem::path old_;
};

// `text` with each token (such as "$TOP") replaced by its value wherever it
// stands: expected lines that name the scratch paths of a test.
std::string ExpandTokens(std::string text,
                         const std::vector<std::pair<std::string, std::string>>& tokens);

}  // namespace vestran

#endif  // VESTRAN_TESTS_TESTING_SCRATCH_DIR_H_
