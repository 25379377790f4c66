/*
 * Builds a throwaway directory tree that stands in for a DOS drive and a working directory, runs a
 * program in it as a child process, and collects what it leaves behind. A test fills the tree
 * through DOS-style names, runs the program, then checks the RunResult and reads the files back.
 * Both ways of running share the environment builder and remove the old screen dump first; one
 * redirects the standard streams to files, the other gives the child a pseudo-terminal. The tree's
 * destructor deletes everything, so results must be read while the Tree lives.
 */
#include "tests/e2e/e2e_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fixtures/record_writers.h"
#include "fixtures/sample_bbs.h"

extern char** environ;

namespace vestran::e2e {
namespace fs = std::filesystem;

// Columns and rows count from 1, and a cell takes two bytes, character first and attribute second.
// Column 3 of row 2 is ((2 - 1) * 80 + 3 - 1) * 2 = byte 164. When the run left no dump, at()
// throws std::out_of_range.
uint8_t RunResult::CharAt(int column, int row) const {
  return static_cast<uint8_t>(dump.at(static_cast<size_t>(((row - 1) * 80 + column - 1) * 2)));
}
uint8_t RunResult::AttributeAt(int column, int row) const {
  return static_cast<uint8_t>(dump.at(static_cast<size_t>(((row - 1) * 80 + column - 1) * 2 + 1)));
}
std::string RunResult::TextAt(int first_column, int row, int last_column) const {
  std::string text;
  for (int c = first_column; c <= last_column; ++c) text += static_cast<char>(CharAt(c, row));
  return text;
}
// The cells of 25 rows fill 25 * 80 * 2 = 4000 bytes, so the cursor's column and row are the two
// bytes after them.
int RunResult::cursor_column() const { return static_cast<uint8_t>(dump.at(4000)); }
int RunResult::cursor_row() const { return static_cast<uint8_t>(dump.at(4001)); }

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The null-terminated array of pointers that execve takes.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  // The pointers refer into the caller's strings, which must stay alive and unchanged until execve
  // has used them.
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

Tree::Tree() {
  std::string pattern = (fs::temp_directory_path() / "vestran-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  drive_c_ = root_ + "/c";
  work_ = root_ + "/work";
  fs::create_directories(drive_c_);
  fs::create_directories(work_);
}

Tree::~Tree() {
  std::error_code ignored;
  // Give back write permission that a test may have taken away.
  for (auto it = fs::recursive_directory_iterator(root_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The permission is added while the iterator still stands on a directory, before increment
    // tries to descend into it.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

// Later layers win: the test process's own environment, then the harness's variables, then env. An
// empty value in env removes the variable, so a test cannot pass one that is set but empty.
std::vector<std::string> Tree::RunEnvironment(const std::map<std::string, std::string>& env) const {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // Splitting at the first "=" keeps any others in the value: "A=b=c" becomes A and "b=c".
    size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  vars.erase("COMSPEC");
  vars["VESTRAN_DRIVE_C"] = drive_c_;
  vars["VESTRAN_SCREEN_DUMP"] = DumpPath();
  for (const auto& [key, value] : env) {
    if (value.empty()) {
      vars.erase(key);
    } else {
      vars[key] = value;
    }
  }
  std::vector<std::string> strings;
  for (const auto& [key, value] : vars) strings.push_back(key + "=" + value);
  return strings;
}

std::string Tree::Expand(std::string text) const {
  for (const auto& [token, value] : {std::pair<std::string, const std::string&>{"$C", drive_c_},
                                     std::pair<std::string, const std::string&>{"$WORK", work_},
                                     std::pair<std::string, const std::string&>{"$ROOT", root_}}) {
    // Stepping over the inserted value keeps a path that itself contains the token from being
    // expanded again without end.
    for (size_t at = 0; (at = text.find(token, at)) != std::string::npos; at += value.size()) {
      text.replace(at, token.size(), value);
    }
  }
  return text;
}

// Any letter before the colon leads to drive C's folder, and "C:RG" means the same as "C:\RG". A
// name without a drive goes under the working directory. Case is kept and ".." is not resolved, so
// tests must spell names as they are on disk.
std::string Tree::Path(const std::string& name) const {
  std::string rest = name;
  std::string base = work_;
  if (rest.size() >= 2 && rest[1] == ':') {
    base = drive_c_;
    rest = rest.substr(2);
  }
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  return rest.empty() ? base : base + "/" + rest;
}

void Tree::Write(const std::string& name, const std::string& bytes) {
  fs::path path = Path(name);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A missing file also reads as empty; Exists tells the two apart.
std::string Tree::Read(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Tree::Exists(const std::string& name) const { return fs::exists(Path(name)); }

void Tree::MakeDir(const std::string& name) { fs::create_directories(Path(name)); }

void Tree::Remove(const std::string& name) { fs::remove(Path(name)); }

RunResult Tree::Run(const std::string& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const std::string& input) const {
  std::vector<std::string> env_strings = RunEnvironment(env);
  const std::string dump_path = DumpPath();
  // Without this, a run that writes no dump would return the one from the run before.
  fs::remove(dump_path);
  const std::string in_path = root_ + "/stdin";
  const std::string out_path = root_ + "/stdout";
  const std::string err_path = root_ + "/stderr";
  {
    // The inner block closes the stream, so the input is on disk before the child opens it.
    std::ofstream in(in_path, std::ios::binary | std::ios::trunc);
    in << input;
  }

  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv = CStrings(argv_strings);
  std::vector<char*> envp = CStrings(env_strings);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // From here the child leaves through _exit, which skips the exit handlers and stdio buffers
    // copied from the test process. A failed setup or execve shows up as status 127.
    int in = ::open(in_path.c_str(), O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(work_.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int wstatus = 0;
  struct rusage usage = {};
  // wait4 is repeated when a signal interrupts it; unlike getrusage for all children, it reports
  // the memory peak of this one child.
  while (::wait4(pid, &wstatus, 0, &usage) < 0) {
  }
  RunResult result;
  result.peak_kbytes = usage.ru_maxrss;
  // Death by a signal is reported as shells do: SIGKILL, number 9, gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = Slurp(out_path);
  result.err = Slurp(err_path);
  if (fs::exists(dump_path)) result.dump = Slurp(dump_path);
  return result;
}

RunResult Tree::RunVestran(const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env) const {
  return Run(VESTRAN_BIN, args, env);
}

// Output and errors arrive mixed in result.out unless error_to_pipe is set, which puts the errors
// in result.err. peak_kbytes is not filled in here.
RunResult Tree::RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env,
                              const TerminalOptions& terminal) const {
  std::vector<std::string> env_strings = RunEnvironment(env);
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv = CStrings(argv_strings);
  std::vector<char*> envp = CStrings(env_strings);
  const std::string dump_path = DumpPath();
  fs::remove(dump_path);

  struct winsize size = {};
  size.ws_row = terminal.rows;
  size.ws_col = terminal.columns;
  // The -1 stays when no pipe is wanted, and both poll and the read loop skip a negative
  // descriptor. O_CLOEXEC closes the pipe's own ends at execve, while the dup2 copy on standard
  // error stays open.
  int error_pipe[2] = {-1, -1};
  if (terminal.error_to_pipe && ::pipe2(error_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (::chdir(work_.c_str()) != 0) ::_exit(127);
    if (terminal.error_to_pipe && ::dup2(error_pipe[1], STDERR_FILENO) < 0) ::_exit(127);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // While the parent held a write end, the read end would never report the end of the pipe.
  if (terminal.error_to_pipe) ::close(error_pipe[1]);
  // Read until the program has closed the terminal and the pipe; a program
  // that hangs is killed after ten quiet seconds rather than hanging the
  // test.
  RunResult result;
  char buffer[4096];
  struct pollfd p[2] = {{master, POLLIN, 0}, {error_pipe[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  while (p[0].fd >= 0 || p[1].fd >= 0) {
    // The ten seconds start again with each output, so this limits silence and not the whole
    // running time.
    int ready = ::poll(p, 2, 10000);
    if (ready == 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a hang-up must reach read so that the descriptor gets
      // closed.
      if (p[i].fd < 0 || p[i].revents == 0) continue;
      ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        // EIO on the terminal once its last holder is gone, the end of
        // the pipe once the program has closed it.
        ::close(p[i].fd);
        p[i].fd = -1;
      } else {
        into[i]->append(buffer, static_cast<size_t>(n));
      }
    }
  }
  // Descriptors are still open here after a timeout or a failed poll.
  for (const pollfd& left_open : p) {
    if (left_open.fd >= 0) ::close(left_open.fd);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
  }
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (fs::exists(dump_path)) result.dump = Slurp(dump_path);
  return result;
}

ConfigRecord StandardConfig() {
  ConfigRecord config;
  config.SetDataPath("C:\\RG\\DATA\\");
  config.SetTextPath("C:\\RG\\TEXT\\");
  config.SetLogsPath("C:\\RG\\LOGS\\");
  config.SetMsgPath("C:\\RG\\MSGS\\");
  config.SetBbsName("Vestran Test BBS");
  return config;
}

// The files go to fixed places under C:\RG whatever paths config names, so a test can point a path
// elsewhere and still have a complete BBS here. The last history date, 08/14/94, is the one the
// tests expect in the log's start line.
void WriteStandardBbs(Tree& tree, const ConfigRecord& config) {
  tree.Write("C:\\RG\\Renegade.dat", EncodeConfigFile(config));
  std::vector<HistoryRecord> days(3);
  days[0].date = "08/12/94";
  days[1].date = "08/13/94";
  days[2].date = "08/14/94";
  tree.Write("C:\\RG\\DATA\\History.Dat", EncodeHistoryFile(days));
  tree.Write("C:\\RG\\LOGS\\Sysop.log", "");
  tree.MakeDir("C:\\RG\\TEXT");
  tree.MakeDir("C:\\RG\\MSGS");
  tree.Write("Vestran.tpl", "@C@N@L@B@T\r\n");
}

void WriteSampleTree(Tree& tree, std::chrono::year_month_day today) {
  WriteSampleBbs(BuildSampleBbs(today), tree.drive_c(), tree.work());
}

bool IsTimeStamp(const std::string& text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  // Checks the digit pair at `at`, with the first digit no higher than highest_first.
  auto two_digits = [&](size_t at, char highest_first) {
    return text[at] >= '0' && text[at] <= highest_first && text[at + 1] >= '0' &&
           text[at + 1] <= '9';
  };
  // The second digit matters only after a 2: "19" passes because 1 is below 2, "23" passes, and
  // "24" fails.
  const bool hour_ok = two_digits(0, '2') && (text[0] < '2' || text[1] <= '3');
  return hour_ok && two_digits(3, '5') && two_digits(6, '5');
}

// The line names the bulletin twice, first by its DOS name and then by its path on the host; kept
// selects the wording for a bulletin that was there before the run.
std::string UnfinishedBulletinLine(const Tree& tree, bool kept) {
  return std::string("vestran: C:\\RG\\TEXT\\BULL1.ASC ") + (kept ? "kept as it was" : "not made") +
         ": " + tree.Path("C:\\RG\\TEXT\\BULL1.ASC") +
         ": the run ended before tonight's bulletin was complete\n";
}

}  // namespace vestran::e2e
