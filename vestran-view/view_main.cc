// vestran-view: shows a bulletin file as a caller's ANSI terminal shows it.
//
//   vestran-view [--plain] [--no-pause] FILE   a bulletin (code page 437 with the BBS's codes)
//   vestran-view [--plain] --screen DUMP       a screen dump of VESTRAN_SCREEN_DUMP
//   vestran-view --html [--bbs BBSDIR] [--output PAGE] FILE...
//                                              the bulletins as one web page
//   vestran-view --html --screen DUMP          the dump as a web page
//   ... --user NAME BBSDIR ...                 a caller's details in the bulletin
//   vestran-view --help, vestran-view --version
//
// A FILE that starts with a drive letter and a colon is a DOS name, found
// as vestran finds one (VESTRAN_DRIVE_X, any case); any other is a Linux
// path.  The output is UTF-8 text; a missing or unreadable file, a dump of
// the wrong size or a wrong command line is a message on standard error
// and exit status 1.  Files are read in blocks as they are shown.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bbsdata/bbs_release.h"
#include "bbsdata/config_record.h"
#include "bbsdata/user_file.h"
#include "bbsdata/user_record.h"
#include "console/screen.h"
#include "dosnames/diagnosis.h"
#include "dosnames/dos_path.h"
#include "dosnames/link_rule.h"
#include "dosnames/trusted_path.h"
#include "filesystem/error_lines.h"
#include "filesystem/posix_file_system.h"
#include "system/cp437.h"
#include "system/environment.h"
#include "system/error.h"
#include "system/keyboard.h"
#include "system/stdin_keyboard.h"
#include "system/streams.h"
#include "view/bulletin_view.h"
#include "view/html_page.h"
#include "view/page_file.h"

namespace {

constexpr char kUsage[] =
    "Usage: vestran-view [--plain] [--no-pause] FILE\n"
    "       vestran-view [--plain] --screen DUMP\n"
    "       vestran-view --html [--bbs BBSDIR] [--output PAGE] FILE...\n"
    "       vestran-view --html [--output PAGE] --screen DUMP\n"
    "       ... [--user NAME BBSDIR] ...\n"
    "       vestran-view --help | --version\n"
    "\n"
    "Shows a bulletin file as a caller with an ANSI colour terminal sees it: the\n"
    "colour codes (|00 to |23) as colours, %CL as a cleared screen, %PA as a pause,\n"
    "80 columns wide.  The output is UTF-8 text with ANSI colour escapes.  A FILE\n"
    "that starts with a drive letter and a colon (C:\\RG\\TEXT\\BULL1.ASC) is a DOS\n"
    "name, found through VESTRAN_DRIVE_C as vestran finds it; any other is a Linux\n"
    "path.\n"
    "\n"
    "--plain     the text without colour escapes (not with --html)\n"
    "--no-pause  mark each %PA with a dim rule and go on, as whenever the output\n"
    "            is not a terminal; on a terminal a %PA otherwise waits for a key\n"
    "            (q, Esc or Ctrl-C ends the display there)\n"
    "--screen    show DUMP (a Linux path), the 4002-byte screen dump that\n"
    "            VESTRAN_SCREEN_DUMP names, instead of a bulletin\n"
    "--html      write one self-contained web page of the FILEs instead: a heading\n"
    "            with a link to each, then each file's screens (what stands between\n"
    "            two %CL) as blocks of 80-column text in the PC's colours; a screen\n"
    "            with the codes the BBS fills for each caller (%RN, %SL, %CR...) is\n"
    "            left out, with a note, unless --user fills them\n"
    "--bbs       the page's heading and title name the BBS in BBSDIR (C:\\RG\\),\n"
    "            from its Renegade.dat\n"
    "--output    write the page to PAGE (a Linux path) whole: under a temporary\n"
    "            name beside it, renamed over it at the end\n"
    "--user      fill %RN, %SL and %CR with the name, security level and credits\n"
    "            of the user NAME (any case) of the BBS in BBSDIR, named as vestran\n"
    "            takes it (C:\\RG\\, with VESTRAN_DRIVE_C=/srv/bbs/c); on the page\n"
    "            the other caller codes show as -; implies --bbs BBSDIR\n"
    "--          ends the options: every argument after it is a file\n";

constexpr char kProgram[] = "vestran-view";
constexpr size_t kBlockSize = 64 * 1024;

// The last line of --help, and --version in the GNU form: the version, the
// copyright, the licence.
constexpr char kManualLine[] =
    "\n"
    "The whole of it is in the manual page vestran-view(1): man vestran-view\n";
constexpr char kVersion[] = "vestran-view " VESTRAN_VERSION
                            "\n"
                            "Copyright (C) 2026 the VESTRAN developers\n"
                            "License MIT: <https://opensource.org/license/mit>\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

struct Options {
  bool plain = false;
  bool no_pause = false;
  bool screen = false;
  bool html = false;
  std::optional<std::string> bbs;
  std::optional<std::pair<std::string, std::string>> user;  // NAME, BBSDIR
  std::optional<std::string> output;
  std::vector<std::string> files;
};

// A line on standard error and exit status 1, as every way out that fails.
struct Failure {
  std::string message;  // UTF-8, without the line end
  // Whether the program's name goes first; a run-time error report, as
  // vestran writes it, stands alone.
  bool named = true;
};

// The run-time error report of a failed file operation and the line after
// it, as vestran writes them (dosnames/diagnosis.h).
Failure ReportOf(const vestran::RunError& e, vestran::FileSystem& fs) {
  std::string message = vestran::Cp437ToUtf8(e.Report(), true);
  try {
    message += "\n" + vestran::RunErrorLine(kProgram, e, fs);
  } catch (const vestran::RunError&) {
    // The report alone, then.
  }
  return {message, false};
}

// A bulletin file, open for reading.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Up to `n` bytes at `pos`; fewer only at the end.  Throws Failure.
  virtual size_t ReadAt(uint64_t pos, char* buf, size_t n) = 0;
  virtual uint64_t Size() const = 0;
  // Its status, to tell whether the page would replace it.
  virtual const struct stat& Status() const = 0;
};

// A Linux path, walked as vestran walks its names: only the symbolic links
// that dosnames/link_rule.h trusts are followed, and only a regular file is
// opened, without blocking.
class LinuxFile : public InputFile {
 public:
  explicit LinuxFile(const std::string& path) : path_(path) {
    vestran::TrustedPlace place = vestran::WalkTrusted(path);
    if (place.refused()) {
      throw Failure{"cannot read " + path + ": " + place.untrusted_link + ": " +
                    place.untrusted_cause + " (" + vestran::kUntrustedLinkHint + ")"};
    }
    if (place.error != 0) throw Failure{"cannot read " + path + ": " + std::strerror(place.error)};
    if (!place.exists) throw Failure{"cannot read " + path + ": " + std::strerror(ENOENT)};
    if (!S_ISREG(place.st.st_mode)) throw Failure{"cannot read " + path + ": not a regular file"};
    fd_ = vestran::UniqueFd(::openat(place.dir.get(), place.name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd_.get() < 0) throw Failure{"cannot read " + path + ": " + std::strerror(errno)};
    if (::fstat(fd_.get(), &st_) != 0 || !S_ISREG(st_.st_mode)) {
      throw Failure{"cannot read " + path + ": not a regular file"};
    }
  }

  size_t ReadAt(uint64_t pos, char* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(fd_.get(), buf + done, n - done, static_cast<off_t>(pos + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw Failure{"cannot read " + path_ + ": " + std::strerror(errno)};
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }
  uint64_t Size() const override { return static_cast<uint64_t>(st_.st_size); }
  const struct stat& Status() const override { return st_; }

 private:
  std::string path_;
  vestran::UniqueFd fd_;
  struct stat st_ {};
};

// A DOS name, opened through the file system of vestran.
class DosFile : public InputFile {
 public:
  DosFile(const std::string& name, vestran::PosixFileSystem& fs) : fs_(fs) {
    try {
      file_ = fs.Open(name, vestran::OpenMode::kRead);
      size_ = file_->Size();
    } catch (const vestran::RunError& e) {
      throw ReportOf(e, fs);
    }
    // The file opened is the one a walk of the name finds now.
    const vestran::TrustedPlace place = fs.Walk(name);
    if (place.ok() && place.exists) st_ = place.st;
  }

  size_t ReadAt(uint64_t pos, char* buf, size_t n) override {
    try {
      return file_->ReadAt(pos, buf, n);
    } catch (const vestran::RunError& e) {
      throw ReportOf(e, fs_);
    }
  }
  uint64_t Size() const override { return size_; }
  const struct stat& Status() const override { return st_; }

 private:
  vestran::PosixFileSystem& fs_;
  std::unique_ptr<vestran::File> file_;
  uint64_t size_ = 0;
  struct stat st_ {};
};

// One reading of an input file from its start.
class FileReader : public vestran::ByteSource {
 public:
  explicit FileReader(InputFile& file) : file_(file) {}
  size_t Read(char* buf, size_t n) override {
    const size_t got = file_.ReadAt(pos_, buf, n);
    pos_ += got;
    return got;
  }

 private:
  InputFile& file_;
  uint64_t pos_ = 0;
};

// Standard output, for the page.
class StreamOutput : public vestran::PageOutput {
 public:
  explicit StreamOutput(vestran::Streams& streams) : streams_(streams) {}
  void Write(std::string_view bytes) override { streams_.WriteOutput(std::string(bytes)); }

 private:
  vestran::Streams& streams_;
};

// The text of the lines, to standard output in blocks; on a terminal
// (unless told not to) each pause waits for a key as the BBS does.  The
// keyboard (standard input, raw while the program waits) is taken at the
// first pause only.  q, Esc, Ctrl-C, SIGINT or the end of the input at a
// pause ends the display: whatever follows is not shown.
class TextOutput : public vestran::ViewSink {
 public:
  TextOutput(vestran::Streams& streams, bool colours, bool pauses)
      : streams_(streams),
        renderer_(colours, colours && streams.OutputIsTerminal()),
        colours_(colours),
        pauses_(pauses) {}

  void Event(const vestran::ViewEvent& event) override {
    if (ended_) return;
    if (event.kind == vestran::ViewEvent::kPause && pauses_) {
      Flush();
      ended_ = !WaitForKey();
      return;
    }
    renderer_.Render(event, text_);
    if (text_.size() >= kBlockSize) Flush();
  }
  bool ended() const { return ended_; }
  void Flush() {
    if (!text_.empty()) streams_.WriteOutput(text_);
    text_.clear();
  }

 private:
  // Whether the display goes on.
  bool WaitForKey() {
    static constexpr char kPrompt[] = "(pause: a key goes on, q or Esc ends)";
    streams_.WriteOutput(colours_ ? "\x1b[0;90;40m" + std::string(kPrompt) + "\x1b[0m"
                                  : std::string(kPrompt));
    if (!keyboard_) keyboard_ = std::make_unique<vestran::StdinKeyboard>();
    const vestran::Key key = keyboard_->ReadKey();
    // The prompt goes, and the text goes on where it stood.
    streams_.WriteOutput(colours_ ? std::string("\r\x1b[K")
                                  : "\r" + std::string(sizeof kPrompt - 1, ' ') + "\r");
    const bool quit =
        key.kind == vestran::Key::kCharacter && (key.character == 'q' || key.character == 'Q');
    return !(quit || key.kind == vestran::Key::kBreak || key.kind == vestran::Key::kEscape);
  }

  vestran::Streams& streams_;
  vestran::TextRenderer renderer_;
  bool colours_;
  bool pauses_;
  bool ended_ = false;
  std::string text_;
  std::unique_ptr<vestran::StdinKeyboard> keyboard_;
};

// The details of the user `name` from the BBS's user file, "a" to "z"
// compared without regard to case, as the bonus job compares the drawn
// caller's name (the BBS keeps its users' names in capitals), in the
// layout of the BBS release that Renegade.dat shows; a user the BBS marks
// deleted is no user.
vestran::CallerDetails FindUser(const std::string& name, const std::string& bbs_dir,
                                vestran::PosixFileSystem& fs) {
  const vestran::ReleaseFinding found = vestran::FindRelease(fs, bbs_dir);
  if (found.release == nullptr) {
    throw Failure{vestran::Cp437ToUtf8(bbs_dir, true) + ": " + found.refusal};
  }
  const vestran::ConfigRecord config =
      vestran::ReadConfigRecord(fs, bbs_dir, found.release->config);
  const std::string users = config.DataPath() + vestran::kUserFileName;
  vestran::UserFileReader reader(fs, users, found.release->user);
  const std::string wanted = vestran::AsciiUpper(name);
  vestran::UserRecord user(found.release->user);
  while (!reader.AtEnd()) {
    reader.ReadNext(user);
    if (!user.Deleted() && vestran::AsciiUpper(user.Name()) == wanted) {
      reader.Close();
      return vestran::CallerDetails{user.Name(), std::to_string(user.SecurityLevel()),
                                    std::to_string(user.Credits())};
    }
  }
  reader.Close();
  throw Failure{"no user named " + name + " in " + vestran::Cp437ToUtf8(users, true)};
}

// The BBS's name, from Renegade.dat in the layout of its release.
std::string BbsName(const std::string& bbs_dir, vestran::PosixFileSystem& fs) {
  const vestran::ReleaseFinding found = vestran::FindRelease(fs, bbs_dir);
  if (found.release == nullptr) {
    throw Failure{vestran::Cp437ToUtf8(bbs_dir, true) + ": " + found.refusal};
  }
  return vestran::ReadConfigRecord(fs, bbs_dir, found.release->config).BbsName();
}

// When the page is made: SOURCE_DATE_EPOCH when it is set (a page made
// again from the same files is then the same page), else now.
long long PageTime(const vestran::Environment& env) {
  const std::optional<std::string> epoch = env.Get("SOURCE_DATE_EPOCH");
  if (!epoch || epoch->empty()) return static_cast<long long>(std::time(nullptr));
  long long seconds = 0;
  bool number = epoch->size() <= 18;
  for (char c : *epoch) {
    if (c < '0' || c > '9') number = false;
    if (number) seconds = seconds * 10 + (c - '0');
  }
  if (!number) {
    throw Failure{"SOURCE_DATE_EPOCH is " + vestran::Cp437ToUtf8(*epoch, true) +
                  ", not a number of seconds since 1970"};
  }
  return seconds;
}

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const char* what) {
      if (i + 1 >= args.size()) throw Failure{arg + " needs " + what + " (--help tells how)"};
      return args[++i];
    };
    if (arg == "--plain") {
      options.plain = true;
    } else if (arg == "--no-pause") {
      options.no_pause = true;
    } else if (arg == "--user") {
      if (i + 2 >= args.size()) throw Failure{"--user needs NAME and BBSDIR"};
      options.user = std::make_pair(args[i + 1], args[i + 2]);
      i += 2;
    } else if (arg == "--bbs") {
      options.bbs = value("BBSDIR");
    } else if (arg == "--output") {
      options.output = value("a file for the page");
    } else if (arg == "--html") {
      options.html = true;
    } else if (arg == "--screen") {
      options.screen = true;
    } else if (arg == "--") {
      options.files.insert(options.files.end(), args.begin() + static_cast<long>(i) + 1,
                           args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw Failure{"unknown option " + arg + " (--help tells the options)"};
    } else {
      options.files.push_back(arg);
    }
  }
  if (options.plain && options.html) {
    throw Failure{"--plain and --html exclude each other: the page has its colours"};
  }
  if (options.files.empty()) {
    throw Failure{options.screen ? "--screen needs a dump file (--help tells how)"
                                 : "give a bulletin file (--help tells how)"};
  }
  if (options.files.size() > 1 && (options.screen || !options.html)) {
    throw Failure{std::string(options.screen ? "give one dump" : "give one file") +
                  " (several files make one page with --html; --help tells how)"};
  }
  if (!options.html && options.output) throw Failure{"--output writes the page of --html"};
  if (!options.html && options.bbs) throw Failure{"--bbs names the BBS on the page of --html"};
  return options;
}

// The BBS that the page names: --bbs, or the one of --user; the two must
// be one.  Two names of one directory (C:\RG\ and c:\rg\) count as one.
std::optional<std::string> PageBbs(const Options& options, vestran::PosixFileSystem& fs) {
  if (!options.user) return options.bbs;
  const std::string& user_bbs = options.user->second;
  if (options.bbs && *options.bbs != user_bbs &&
      fs.LinuxPath(*options.bbs + "Renegade.dat") != fs.LinuxPath(user_bbs + "Renegade.dat")) {
    throw Failure{"--bbs names " + vestran::Cp437ToUtf8(*options.bbs, true) + " and --user " +
                  vestran::Cp437ToUtf8(user_bbs, true) + ": the page is of one BBS"};
  }
  return user_bbs;
}

std::unique_ptr<InputFile> OpenInput(const std::string& name, vestran::PosixFileSystem& fs) {
  if (vestran::HasDrive(name)) return std::make_unique<DosFile>(name, fs);
  return std::make_unique<LinuxFile>(name);
}

// The screen dump's image; a file of any other size than a dump's is
// refused from its size, unread.
vestran::ScreenImage ReadDump(const std::string& path, InputFile& file) {
  vestran::ScreenImage image;
  if (file.Size() != image.size() + 2) {
    throw Failure{path + " is not a screen dump: it holds " + std::to_string(file.Size()) +
                  " bytes, a dump " + std::to_string(image.size() + 2)};
  }
  if (file.ReadAt(0, reinterpret_cast<char*>(image.data()), image.size()) != image.size()) {
    throw Failure{path + " is not a screen dump: it was cut short while it was read"};
  }
  return image;
}

void WritePage(const Options& options, const std::vector<std::unique_ptr<InputFile>>& inputs,
               const vestran::CallerDetails* caller, const vestran::PageHeading& heading,
               vestran::Streams& streams) {
  std::optional<vestran::PageFile> file;
  StreamOutput standard_output(streams);
  if (options.output) {
    try {
      file.emplace(*options.output);
    } catch (const vestran::PageFileError& e) {
      throw Failure{e.message};
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (inputs[i]->Status().st_ino != 0 && file->Replaces(inputs[i]->Status())) {
        throw Failure{"--output " + *options.output + " is " + options.files[i] +
                      ", which the page is made of"};
      }
    }
  }
  vestran::PageOutput& out = file ? static_cast<vestran::PageOutput&>(*file) : standard_output;
  try {
    vestran::HtmlPage page(out, heading);
    for (const std::unique_ptr<InputFile>& input : inputs) {
      page.BeginBulletin();
      if (options.screen) {
        for (const vestran::ViewEvent& event :
             vestran::ScreenImageLines(ReadDump(options.files[0], *input))) {
          page.Show(event);
        }
      } else {
        FileReader text(*input), scout(*input);
        vestran::WriteBulletin(page, text, scout, caller);
      }
      page.EndBulletin();
    }
    page.Finish();
    if (file) file->Commit();
  } catch (const vestran::PageFileError& e) {
    throw Failure{e.message + " (the page there stays as it was)"};
  }
}

void ShowText(const Options& options, InputFile& input, const vestran::CallerDetails* caller,
              vestran::Streams& streams) {
  const bool pauses = streams.OutputIsTerminal() && !options.no_pause;
  TextOutput output(streams, !options.plain, pauses);
  try {
    if (options.screen) {
      for (const vestran::ViewEvent& event :
           vestran::ScreenImageLines(ReadDump(options.files[0], input))) {
        output.Event(event);
      }
    } else {
      vestran::BulletinInterpreter interpreter(output, caller);
      FileReader reader(input);
      std::string block(kBlockSize, '\0');
      while (!interpreter.ended() && !output.ended()) {
        const size_t got = reader.Read(block.data(), block.size());
        if (got == 0) break;
        interpreter.Feed(std::string_view(block.data(), got));
      }
      interpreter.Finish();
    }
    output.Flush();
  } catch (const vestran::TerminatedBySignal& e) {
    // The keyboard has given the terminal back its mode: now the signal
    // ends the process as it would have.
    streams.WriteOutput("\x1b[0m\r\n");
    std::signal(e.signal(), SIG_DFL);
    std::raise(e.signal());
    throw Failure{"ended by signal " + std::to_string(e.signal())};
  }
}

int View(const std::vector<std::string>& args, vestran::Streams& streams) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
    streams.WriteOutput(args[0] == "--help" ? std::string(kUsage) + kManualLine
                                            : std::string(kVersion));
    return 0;
  }
  const Options options = ParseOptions(args);
  vestran::ProcessEnvironment env;
  vestran::PosixFileSystem fs(env, ".vestran-view-tmp-", kProgram);

  // Everything is found and opened before anything is written.
  std::vector<std::unique_ptr<InputFile>> inputs;
  if (options.screen) {
    inputs.push_back(std::make_unique<LinuxFile>(options.files[0]));
  } else {
    for (const std::string& name : options.files) inputs.push_back(OpenInput(name, fs));
  }
  std::optional<vestran::CallerDetails> caller;
  vestran::PageHeading heading;
  try {
    const std::optional<std::string> bbs = options.html ? PageBbs(options, fs) : std::nullopt;
    if (options.user) {
      caller = FindUser(options.user->first, options.user->second, fs);
      // On the page, no code stands as written: one caller's page.
      caller->others_as_dash = options.html;
    }
    if (bbs) heading.bbs_name = BbsName(*bbs, fs);
  } catch (const vestran::RunError& e) {
    throw ReportOf(e, fs);
  }
  const vestran::CallerDetails* details = caller ? &*caller : nullptr;
  if (options.html) {
    heading.made = vestran::MadeText(PageTime(env));
    for (const std::string& name : options.files)
      heading.names.push_back(vestran::BulletinName(name));
    WritePage(options, inputs, details, heading, streams);
  } else {
    ShowText(options, *inputs[0], details, streams);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that leaves early (a pager, head) must not kill the program.
  std::signal(SIGPIPE, SIG_IGN);
  vestran::ProcessStreams streams;
  try {
    return View(std::vector<std::string>(argv + 1, argv + argc), streams);
  } catch (const Failure& e) {
    streams.WriteError((e.named ? std::string(kProgram) + ": " : std::string()) + e.message + "\n");
  } catch (const std::bad_alloc&) {
    streams.WriteError(std::string(kProgram) + ": out of memory\n");
  }
  return 1;
}
