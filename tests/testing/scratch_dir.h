// A scratch directory for the tests that work on real files: made empty
// under the system's temporary directory, and removed with everything in
// it, also what a test made unreadable, when the object goes.
#ifndef VESTRAN_TESTS_TESTING_SCRATCH_DIR_H_
#define VESTRAN_TESTS_TESTING_SCRATCH_DIR_H_

#include <set>
#include <string>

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

}  // namespace vestran

#endif  // VESTRAN_TESTS_TESTING_SCRATCH_DIR_H_
