// End-to-end runs of the built programs on BBS trees in a scratch folder.
//
// A Tree is a temporary folder holding drive C (mapped with VESTRAN_DRIVE_C)
// and the work folder, the current directory of every run.  Files are named
// as the programs name them: a DOS name with a drive ("C:\RG\DATA\Users.dat")
// lies under drive C with its spelling kept; a bare name lies in the work
// folder.
#ifndef VESTRAN_TESTS_E2E_E2E_HARNESS_H_
#define VESTRAN_TESTS_E2E_E2E_HARNESS_H_

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bbsdata/config_record.h"

namespace vestran::e2e {

// Whether the programs are built with the address sanitizer, which
// reserves terabytes of addresses and keeps shadow memory: no address-space
// limit lets them start, and their peak resident size means nothing.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Sets the file-size limit of this process and of the programs it starts.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_;
};

struct RunResult {
  int status = -1;   // exit status, or 128 + signal
  std::string out;   // standard output
  std::string err;   // standard error
  std::string dump;  // the screen dump (4002 bytes), empty if none was written
  // The run's peak resident size in kilobytes (wait4's ru_maxrss; Run only).
  long peak_kbytes = 0;
  // The cell at (column, row) of the dump, and the text of a row's columns.
  uint8_t CharAt(int column, int row) const;
  uint8_t AttributeAt(int column, int row) const;
  std::string TextAt(int first_column, int row, int last_column) const;
  int cursor_column() const;
  int cursor_row() const;
};

// The pseudo-terminal of RunOnTerminal.
struct TerminalOptions {
  // The size it reports (0x0: none).
  unsigned short columns = 80;
  unsigned short rows = 25;
  // Standard error goes to a pipe instead of the terminal.
  bool error_to_pipe = false;
};

class Tree {
 public:
  Tree();
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  const std::string& root() const { return root_; }
  const std::string& work() const { return work_; }
  const std::string& drive_c() const { return drive_c_; }

  // The Linux path of a DOS name (see above); directories on the way are
  // taken with the spelling given.
  std::string Path(const std::string& name) const;
  // `text` with "$C" standing for drive_c(), "$WORK" for work() and "$ROOT"
  // for root(): expected lines that name Linux paths.
  std::string Expand(std::string text) const;
  void Write(const std::string& name, const std::string& bytes);
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeDir(const std::string& name);
  void Remove(const std::string& name);

  // Runs a program in the work folder with VESTRAN_DRIVE_C and
  // VESTRAN_SCREEN_DUMP set (plus `env`; an empty value unsets a variable),
  // standard input from `input`, and waits for it.
  RunResult Run(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {},
                const std::string& input = "") const;
  RunResult RunVestran(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env = {}) const;
  // Runs a program like Run, but with standard input, output and error on a
  // pseudo-terminal (80x25 unless `terminal` says otherwise): `out` holds
  // every byte the program wrote to the terminal (its line ends as the
  // terminal sends them, CR LF), `err` what it wrote to standard error when
  // that is a pipe.
  RunResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env = {},
                          const TerminalOptions& terminal = {}) const;

 private:
  // The environment of a run: this process's, without COMSPEC, with
  // VESTRAN_DRIVE_C and VESTRAN_SCREEN_DUMP set, then `env` applied.
  std::vector<std::string> RunEnvironment(const std::map<std::string, std::string>& env) const;
  std::string DumpPath() const { return root_ + "/screen.dump"; }

  std::string root_;
  std::string drive_c_;
  std::string work_;
};

// The line of a run that ended before tonight's C:\RG\TEXT\BULL1.ASC was
// put in place: last night's was `kept`, or there was none.
std::string UnfinishedBulletinLine(const Tree& tree, bool kept = false);

// The configuration of the standard tree: C:\RG\DATA\, C:\RG\TEXT\,
// C:\RG\LOGS\, C:\RG\MSGS\ and the name "Vestran Test BBS".
ConfigRecord StandardConfig();

// A minimal complete BBS: Renegade.dat in C:\RG\, a history of three days
// (the last 08/14/94), an empty Sysop.log, the text, message and data
// folders, and Vestran.tpl in the work folder.
void WriteStandardBbs(Tree& tree, const ConfigRecord& config = StandardConfig());

// The sample BBS of fixtures/sample_bbs.h (its BBS directory C:\RG\), its
// latest history day `today`.
void WriteSampleTree(Tree& tree, std::chrono::year_month_day today);

// Whether `text` is a time stamp of the sysop log, HH:MM:SS.
bool IsTimeStamp(const std::string& text);

}  // namespace vestran::e2e

#endif  // VESTRAN_TESTS_E2E_E2E_HARNESS_H_
