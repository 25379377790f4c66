// The page written under its name whole: made as a temporary file beside
// it and renamed over the old page at the end, so that a web server serving
// the name serves the old page or the new one, never a part.  A run killed
// or failing in the middle leaves the old page (filesystem/temporary_file.h:
// where the file system allows, the new file has no name until then).
#ifndef VESTRAN_VIEW_PAGE_FILE_H_
#define VESTRAN_VIEW_PAGE_FILE_H_

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "dosnames/trusted_path.h"
#include "filesystem/temporary_file.h"
#include "view/html_page.h"

namespace vestran {

// A failure of the page file: "cannot create PATH: CAUSE" and the like.
struct PageFileError {
  std::string message;  // UTF-8, no line end
};

class PageFile : public PageOutput {
 public:
  // Opens the directory of the Linux path `path` (as written) and makes
  // the temporary file there; throws PageFileError.  What a killed run of
  // the viewer left there under its temporary names goes first.
  explicit PageFile(const std::string& path);

  // Whether the name now stands for the file `st` (its lstat): the page
  // would replace it.
  bool Replaces(const struct stat& st) const;

  // Throws PageFileError (the old page stays).
  void Write(std::string_view bytes) override;
  // Puts the page in place under its name: readable as the old page was,
  // or as a new file is (0666 less the umask; as root 0644 less the umask,
  // never the mode of a file someone else put there); throws PageFileError.
  void Commit();

 private:
  [[noreturn]] void Fail(const char* what, int err) const;

  std::string path_;
  std::string name_;
  UniqueFd dir_;
  TemporaryFile temp_;
};

}  // namespace vestran

#endif  // VESTRAN_VIEW_PAGE_FILE_H_
