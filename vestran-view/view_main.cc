// vestran-view: shows a bulletin file as a caller's ANSI terminal shows it.
//
//   vestran-view [--plain] [--no-pause] FILE   a bulletin (code page 437 with the BBS's codes)
//   vestran-view [--plain] --screen DUMP       a screen dump of VESTRAN_SCREEN_DUMP
//   vestran-view --html [--screen] FILE        either as a web page
//   ... --user NAME BBSDIR ...                 a caller's details in the bulletin
//   vestran-view --help, vestran-view --version
//
// The output is UTF-8 text; a missing or unreadable file, a dump of the
// wrong size or an unknown option is a message on standard error and exit
// status 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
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
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/posix_file_system.h"
#include "platform/stdin_keyboard.h"
#include "platform/streams.h"
#include "view/bulletin_view.h"
#include "view/html_page.h"

namespace {

constexpr char kUsage[] =
    "Usage: vestran-view [--plain] [--no-pause] FILE\n"
    "       vestran-view [--plain] --screen DUMP\n"
    "       vestran-view --html [--screen] FILE > page.html\n"
    "       ... [--user NAME BBSDIR] ...\n"
    "       vestran-view --help | --version\n"
    "\n"
    "Shows a bulletin file as a caller with an ANSI colour terminal sees it: the\n"
    "colour codes (|00 to |23) as colours, %CL as a cleared screen, %PA as a pause,\n"
    "80 columns wide.  The output is UTF-8 text with ANSI colour escapes.\n"
    "\n"
    "--plain     the text without colour escapes\n"
    "--no-pause  mark each %PA with a dim rule and go on, as whenever the output\n"
    "            is not a terminal; on a terminal a %PA otherwise waits for a key\n"
    "            (Esc or Ctrl-C ends the display there)\n"
    "--screen    show DUMP, the 4002-byte screen dump that VESTRAN_SCREEN_DUMP names,\n"
    "            instead of a bulletin\n"
    "--html      write one self-contained web page instead: each screen (what\n"
    "            stands between two %CL) a block of 80-column text in the PC's\n"
    "            colours, each %PA a mark\n"
    "--user      fill %RN, %SL and %CR with the name, security level and credits\n"
    "            of the user NAME (any case) of the BBS in BBSDIR, named as vestran\n"
    "            takes it (C:\\RG\\, with VESTRAN_DRIVE_C=/srv/bbs/c)\n";

constexpr char kProgram[] = "vestran-view";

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
  std::optional<std::pair<std::string, std::string>> user;  // NAME, BBSDIR
  std::string file;
};

// Reads a whole regular file in blocks; nullopt with `error` set otherwise.
std::optional<std::string> ReadFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  std::vector<char> block(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(block.data(), static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

// Shows the lines on the terminal, waiting for a key at each pause as the
// BBS does.  The keyboard (standard input, raw while the program waits) is
// taken at the first pause only.  Esc, Ctrl-C, SIGINT or the end of the
// input at a pause ends the display.
void ShowWithPauses(const std::vector<vestran::ViewEvent>& events, bool colours,
                    vestran::Streams& streams) {
  static constexpr char kPrompt[] = "(pause: a key goes on, Esc ends)";
  std::unique_ptr<vestran::StdinKeyboard> keyboard;
  std::vector<vestran::ViewEvent> part;
  for (const vestran::ViewEvent& event : events) {
    if (event.kind != vestran::ViewEvent::kPause) {
      part.push_back(event);
      continue;
    }
    streams.WriteOutput(vestran::RenderViewText(part, colours, colours));
    part.clear();
    streams.WriteOutput(colours ? "\x1b[0;90;40m" + std::string(kPrompt) + "\x1b[0m"
                                : std::string(kPrompt));
    if (!keyboard) keyboard = std::make_unique<vestran::StdinKeyboard>();
    const vestran::Key key = keyboard->ReadKey();
    // The prompt goes, and the text goes on where it stood.
    streams.WriteOutput(colours ? std::string("\r\x1b[K")
                                : "\r" + std::string(sizeof kPrompt - 1, ' ') + "\r");
    if (key.kind == vestran::Key::kBreak || key.kind == vestran::Key::kEscape) return;
  }
  streams.WriteOutput(vestran::RenderViewText(part, colours, colours));
}

int Fail(vestran::Streams& streams, const std::string& message) {
  streams.WriteError(std::string(kProgram) + ": " + message + "\n");
  return 1;
}

// The details of the user `name` from the BBS's user file, "a" to "z"
// compared without regard to case, as the bonus job compares the drawn
// caller's name (the BBS keeps its users' names in capitals), in the
// layout of the BBS release that Renegade.dat shows; a user the BBS marks
// deleted is no user.  nullopt with `error` set when no record has that
// name, or the release is one the tool does not read.  The files' own
// failures throw RunError.
std::optional<vestran::CallerDetails> FindUser(const std::string& name, const std::string& bbs_dir,
                                               std::string& error) {
  vestran::ProcessEnvironment env;
  vestran::PosixFileSystem fs(env, ".vestran-view-tmp-", kProgram);
  const vestran::ReleaseFinding found = vestran::FindRelease(fs, bbs_dir);
  if (found.release == nullptr) {
    error = vestran::Cp437ToUtf8(bbs_dir, true) + ": " + found.refusal;
    return std::nullopt;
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
  error = "no user named " + name + " in " + vestran::Cp437ToUtf8(users, true);
  return std::nullopt;
}

int View(const std::vector<std::string>& args, vestran::Streams& streams) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
    streams.WriteOutput(args[0] == "--help" ? std::string(kUsage) + kManualLine
                                            : std::string(kVersion));
    return 0;
  }

  Options options;
  bool have_file = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--plain") {
      options.plain = true;
    } else if (arg == "--no-pause") {
      options.no_pause = true;
    } else if (arg == "--user") {
      if (i + 2 >= args.size()) return Fail(streams, "--user needs NAME and BBSDIR");
      options.user = std::make_pair(args[i + 1], args[i + 2]);
      i += 2;
    } else if (arg == "--html") {
      options.html = true;
    } else if (arg == "--screen") {
      options.screen = true;
    } else if (arg == "--") {
      if (i + 2 != args.size() || have_file)
        return Fail(streams, "give one file (--help tells how)");
      options.file = args[i + 1];
      have_file = true;
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail(streams, "unknown option " + arg + " (--help tells the options)");
    } else {
      if (have_file) return Fail(streams, "give one file (--help tells how)");
      options.file = arg;
      have_file = true;
    }
  }
  if (!have_file) {
    return Fail(streams, options.screen ? "--screen needs a dump file (--help tells how)"
                                        : "give a bulletin file (--help tells how)");
  }

  std::string error;
  const std::optional<std::string> bytes = ReadFile(options.file, error);
  if (!bytes) return Fail(streams, "cannot read " + options.file + ": " + error);

  std::optional<vestran::CallerDetails> caller;
  if (options.user) {
    try {
      caller = FindUser(options.user->first, options.user->second, error);
    } catch (const vestran::RunError& e) {
      std::string message = vestran::Cp437ToUtf8(e.Report(), true);
      if (!e.detail().empty()) message += "\n" + e.detail();
      return Fail(streams, message);
    }
    if (!caller) return Fail(streams, error);
  }

  std::vector<vestran::ViewEvent> events;
  if (options.screen) {
    vestran::ScreenImage image;
    if (bytes->size() != image.size() + 2) {
      return Fail(streams, options.file + " is not a screen dump: it holds " +
                               std::to_string(bytes->size()) + " bytes, a dump " +
                               std::to_string(image.size() + 2));
    }
    std::memcpy(image.data(), bytes->data(), image.size());
    events = vestran::ScreenImageLines(image);
  } else {
    events = vestran::InterpretBulletin(*bytes, caller ? &*caller : nullptr);
  }
  if (options.html) {
    streams.WriteOutput(vestran::RenderViewHtml(events, options.file));
  } else if (streams.OutputIsTerminal() && !options.no_pause) {
    try {
      ShowWithPauses(events, !options.plain, streams);
    } catch (const vestran::TerminatedBySignal& e) {
      // The keyboard has given the terminal back its mode: now the signal
      // ends the process as it would have.
      streams.WriteOutput("\x1b[0m\r\n");
      std::signal(e.signal(), SIG_DFL);
      std::raise(e.signal());
      return 128 + e.signal();
    }
  } else {
    streams.WriteOutput(vestran::RenderViewText(events, !options.plain,
                                                !options.plain && streams.OutputIsTerminal()));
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
  } catch (const std::bad_alloc&) {
    return Fail(streams, "out of memory: the file is too large to show");
  }
}
