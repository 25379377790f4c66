#include "vestran/check_run.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "bbsdata/bbs_release.h"
#include "bbsdata/config_record.h"
#include "bbsdata/history_record.h"
#include "bbsdata/last_caller_file.h"
#include "bbsdata/last_caller_record.h"
#include "bulletins/account_info.h"
#include "bulletins/birthdays.h"
#include "bulletins/front_door.h"
#include "bulletins/last_callers.h"
#include "bulletins/quote.h"
#include "bulletins/statistics.h"
#include "core/bulletin.h"
#include "core/job_files.h"
#include "core/sysop_log.h"
#include "dosnames/dos_path.h"
#include "filesystem/file_io.h"
#include "filesystem/run_lock.h"
#include "jobs/backup.h"
#include "jobs/bonus.h"
#include "jobs/night_keeping.h"
#include "jobs/ranking.h"
#include "settings/bonus_settings.h"
#include "settings/network_list.h"
#include "settings/rank_table.h"
#include "settings/value_reader.h"
#include "system/cp437.h"
#include "system/error.h"
#include "vestran/command_line.h"
#include "vestran/startup.h"

namespace vestran {
namespace {

constexpr char kProgram[] = "vestran";
// The name column of the line of the program COMSPEC names.
constexpr char kComspecKey[] = "COMSPEC";

// What the run does with one file or directory.  The needs of several jobs
// on one name are merged into one: the strictest of each.
struct Need {
  std::string dos_name;
  bool directory = false;
  WhenMissing when_missing = WhenMissing::kStops;
  bool read = false;
  bool write = false;  // written in place, appended to, or emptied
  // Replaced by a file made beside it, or removed, even when it is there:
  // its directory must let its entries change.
  bool changes_directory = false;
  size_t record_size = 0;  // a file of records of this size
  uint64_t min_size = 0;
  // A user file rewritten in this later release's layout: a partial record
  // at its end is a layout of another release, which the run refuses.
  const BbsRelease* refuses_partial = nullptr;
  std::string present_detail;  // said after "present, N bytes: "
  bool lock = false;           // the run locks it
  // Checked for a run as root: a directory the run works in, or a file
  // that steers it or that it writes into.
  bool trusted = false;
  // The program COMSPEC names (its value in `dos_name`), checked for a run
  // as root.
  bool program = false;
  std::string missing_hint;           // said after "missing"
  std::vector<std::string> failures;  // found by reading it
  // Every spelling the run uses the name in (the first is `dos_name`).
  // Where a directory holds entries that differ only in case, each
  // spelling finds the one dos_path.h's rule gives, and two spellings may
  // find two of them.
  std::vector<std::string> spellings;
  LineUse lines = LineUse::kNone;
  std::vector<std::string> line_spellings;  // the spellings it is read as lines by
};

struct Line {
  bool ok = true;
  std::string dos_name;  // UTF-8
  std::string path;      // UTF-8, "?" for none
  std::string found;
};

// What is worth knowing about a name and is no failure: listed after the
// lines, in the same columns, beginning with "note".
struct Note {
  std::string dos_name;  // UTF-8
  std::string path;      // UTF-8, "?" for none
  std::string text;
};

bool EndsInSeparator(const std::string& name) {
  return !name.empty() && (name.back() == '\\' || name.back() == '/');
}

// Names match whatever their case and separators, as the file system finds
// them; a directory with or without its closing backslash is one.
std::string Key(const std::string& dos_name) {
  std::string key;
  for (char c : dos_name) {
    if (c == '/') c = '\\';
    c = AsciiUpper(c);
    if (c == '\\' && !key.empty() && key.back() == '\\') continue;
    key += c;
  }
  while (key.size() > 1 && key.back() == '\\' && !(key.size() == 3 && key[1] == ':')) {
    key.pop_back();
  }
  return key;
}

std::string DriveVariable(char letter) {
  return std::string("VESTRAN_DRIVE_") + AsciiUpper(letter);
}

// A Linux path as it can be shown: control bytes as '?'.
std::string Printable(std::string path) {
  for (char& c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return path;
}

// A path as one word of a shell's command line: quoted where it holds a
// byte that the shell would take otherwise.
std::string ShellWord(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           (c != '\0' && std::strchr("/._-+,:@%", c) != nullptr);
  });
  if (plain) return path;
  std::string word = "'";
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Characters on the screen of a UTF-8 text (each code point one).
size_t Width(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string PadTo(std::string text, size_t width) {
  const size_t w = Width(text);
  if (w < width) text.append(width - w, ' ');
  return text;
}

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Whether the first line end of a text file (its first CR or LF before any
// 0x1A, where a DOS reader stops) is an LF alone.  Read a block at a time,
// only up to that line end.
bool FirstLineEndIsLfAlone(File& file) {
  ByteReader bytes(file);
  for (std::span<const uint8_t> block; !(block = bytes.Buffered()).empty();) {
    const size_t end = FindLineEnd(block);
    if (end < block.size()) return block[end] == '\n';
    bytes.Skip(end);
  }
  return false;
}

class Checker {
 public:
  explicit Checker(RunContext& ctx) : ctx_(ctx), fs_(ctx.fs()) {}

  // Adds (or merges) what a job does with a file, directory or program.
  void Add(const JobFile& file) {
    switch (file.kind) {
      case JobFile::Kind::kProgram:
        Program();
        return;
      case JobFile::Kind::kDirectory:
        Directory(file.dos_name, file.trusted);
        return;
      case JobFile::Kind::kFile:
        break;
    }
    Need& need = File(file.dos_name, file.when_missing);
    need.read = need.read || file.read;
    need.write = need.write || file.write;
    need.changes_directory = need.changes_directory || file.changes_directory;
    need.trusted = need.trusted || file.trusted;
    if (file.record_size != 0) need.record_size = file.record_size;
    need.min_size = std::max(need.min_size, file.min_size);
    if (file.refuses_partial != nullptr) need.refuses_partial = file.refuses_partial;
    if (file.made_by_setup) need.missing_hint = "make it with vestran-setup";
    if (file.lines != LineUse::kNone) {
      // Read as lines by this spelling.
      need.lines = file.lines;
      if (std::find(need.line_spellings.begin(), need.line_spellings.end(), file.dos_name) ==
          need.line_spellings.end()) {
        need.line_spellings.push_back(file.dos_name);
      }
    }
  }
  void Add(const JobFiles& files) {
    for (const JobFile& file : files) Add(file);
  }

  // Adds (or merges) the need of `dos_name`, and gives it for more detail.
  Need& File(const std::string& dos_name, WhenMissing when_missing = WhenMissing::kStops) {
    bool added = false;
    Need& need = Add(dos_name, /*directory=*/false, added);
    need.when_missing = added ? when_missing : std::min(need.when_missing, when_missing);
    return need;
  }

  // A directory the run works in; checked for a run as root when `trusted`.
  Need& Directory(const std::string& dos_name, bool trusted = true) {
    bool added = false;
    Need& need = Add(dos_name, /*directory=*/true, added);
    need.trusted = need.trusted || trusted;
    return need;
  }

  // A file that steers the run or that it writes into: for a run as root,
  // no other account may write it.
  Need& TrustedFile(const std::string& dos_name, WhenMissing when_missing = WhenMissing::kStops) {
    Need& need = File(dos_name, when_missing);
    need.trusted = true;
    return need;
  }

  // The program COMSPEC names, when the run is root's and it is set: the
  // ranking's copy and the backup start it.
  void Program() {
    DirectoryTrust* trust = ctx_.platform.directories;
    if (trust == nullptr || !trust->RunsAsRoot()) return;
    const std::optional<std::string> comspec = ctx_.platform.env.Get("COMSPEC");
    if (!comspec || comspec->empty()) return;
    bool added = false;
    Add(kComspecKey, /*directory=*/false, added).program = true;
    program_ = *comspec;
  }

  // Whether the file is there to be read (its own line tells otherwise).
  bool Readable(const std::string& dos_name) {
    const FileLook look = fs_.Look(dos_name);
    return look.kind == FileLook::kFile && look.readable;
  }

  // Reads a settings file with its job's own reader, which opens it by its
  // read name once the job has found it; a value that does not parse fails
  // its line.  Whether it reads is all that `read` tells.
  template <typename Read>
  bool ReadSettings(const SettingsFile& settings, const Read& read) {
    const std::string& dos_name = settings.found.dos_name;
    Add(settings.found);
    Add(settings.read);
    if (!Readable(dos_name)) return false;
    try {
      read();
      return true;
    } catch (const NumberFormatError& e) {
      Find(dos_name).failures.push_back("line " + std::to_string(e.line()) +
                                        ": a word where a number belongs (error 106)");
    } catch (const NumberRangeError& e) {
      Find(dos_name).failures.push_back("line " + std::to_string(e.line()) + ": " + e.cause() +
                                        " (error 106)");
    } catch (const RunError& e) {
      Find(dos_name).failures.push_back("cannot be read: " + Cp437ToUtf8(e.Report(), true));
    }
    return false;
  }

  Need& Find(const std::string& dos_name) { return needs_[index_.at(Key(dos_name))]; }

  // Adds a note on `dos_name`, which need not be one of the lines' names.
  void AddNote(const std::string& dos_name, const std::string& text) {
    AddNote(dos_name, fs_.LinuxPath(dos_name), text);
  }
  // The same, on the file at `path`.
  void AddNote(const std::string& dos_name, const std::string& path, const std::string& text) {
    notes_.push_back({dos_name.empty() ? "." : Cp437ToUtf8(dos_name, true), Printable(path), text});
  }
  const std::vector<Note>& notes() const { return notes_; }

  // The names, in the order they were first needed.
  std::vector<CheckedName> Names() const {
    std::vector<CheckedName> names;
    for (const Need& need : needs_) {
      names.push_back({need.program ? kComspecKey : need.dos_name, need.directory, need.spellings});
    }
    return names;
  }

  // The lines, in the order the names were first needed, and how many
  // failed.
  std::vector<Line> Lines(int& failed) {
    std::vector<Line> lines;
    failed = 0;
    for (const Need& need : needs_) {
      lines.push_back(need.program     ? CheckProgram()
                      : need.directory ? CheckDirectory(need)
                                       : CheckFile(need));
      if (!lines.back().ok) ++failed;
      if (need.program) continue;
      NoteEntriesOfTheSameName(need);
      if (need.lines != LineUse::kNone) NoteUnixLineEnds(need);
    }
    return lines;
  }

 private:
  Need& Add(const std::string& dos_name, bool directory, bool& added) {
    const std::string key = Key(dos_name);
    auto it = index_.find(key);
    added = it == index_.end();
    if (!added) {
      AddSpelling(needs_[it->second], dos_name);
      return needs_[it->second];
    }
    index_[key] = needs_.size();
    Need& need = needs_.emplace_back();
    need.dos_name = dos_name;
    need.directory = directory;
    AddSpelling(need, dos_name);
    return need;
  }

  // Records a spelling of a name the run uses.
  static void AddSpelling(Need& need, const std::string& dos_name) {
    if (std::find(need.spellings.begin(), need.spellings.end(), dos_name) == need.spellings.end()) {
      need.spellings.push_back(dos_name);
    }
  }

  // Where the directory of a name holds entries that differ only in case:
  // the ones the run uses, by each of its spellings, and those it leaves
  // alone.  The run uses what the file system finds, nothing else.
  void NoteEntriesOfTheSameName(const Need& need) {
    std::vector<std::string> entries;                       // Linux paths
    std::vector<std::pair<std::string, std::string>> used;  // spelling, Linux path
    for (const std::string& spelling : need.spellings) {
      const std::vector<std::string> names = fs_.EntriesOfTheSameName(spelling);
      if (names.empty()) continue;
      const std::string found = fs_.LinuxPath(spelling);
      const std::string directory = found.substr(0, found.rfind('/') + 1);
      for (const std::string& name : names) {
        if (std::find(entries.begin(), entries.end(), directory + name) == entries.end()) {
          entries.push_back(directory + name);
        }
      }
      if (std::find_if(used.begin(), used.end(),
                       [&](const auto& u) { return u.second == found; }) == used.end()) {
        used.emplace_back(spelling, found);
      }
    }
    if (entries.size() < 2) return;
    std::string text = std::to_string(entries.size()) +
                       " entries of its directory differ only in case: the run uses ";
    for (size_t i = 0; i < used.size(); ++i) {
      text += i == 0 ? "" : i + 1 == used.size() ? " and " : ", ";
      text += Printable(used[i].second);
      if (used.size() > 1) text += " (as " + Cp437ToUtf8(used[i].first, true) + ")";
    }
    std::vector<std::string> left;
    for (const std::string& entry : entries) {
      if (std::find_if(used.begin(), used.end(),
                       [&](const auto& u) { return u.second == entry; }) == used.end()) {
        left.push_back(Printable(entry));
      }
    }
    for (size_t i = 0; i < left.size(); ++i) {
      text += i == 0 ? "; " : i + 1 == left.size() ? " and " : ", ";
      text += left[i];
    }
    if (!left.empty()) text += left.size() == 1 ? " is left alone" : " are left alone";
    // Two files where the sysop keeps one: what one use of the name finds
    // is not what another reads or writes.
    if (used.size() > 1) text += "; keep one of them";
    AddNote(need.dos_name, used.front().second, text);
  }

  // Where a text file's first line end is an LF alone: edited on Linux.
  // Each file the run reads it as is read up to its first line end only, a
  // block at a time, so a file followed by gigabytes costs one block.
  void NoteUnixLineEnds(const Need& need) {
    std::vector<std::string> read;  // Linux paths, each file once
    for (const std::string& spelling : need.line_spellings) {
      const std::string path = fs_.LinuxPath(spelling);
      if (std::find(read.begin(), read.end(), path) != read.end()) continue;
      read.push_back(path);
      const FileLook look = fs_.Look(spelling);
      if (look.kind != FileLook::kFile || !look.readable) continue;  // its line tells
      bool lf_alone = false;
      try {
        std::unique_ptr<vestran::File> file = fs_.Open(spelling, OpenMode::kRead);
        lf_alone = FirstLineEndIsLfAlone(*file);
        file->Close();
      } catch (const RunError&) {
        continue;  // the run meets it and reports it
      }
      if (!lf_alone) continue;
      const std::string why =
          need.lines == LineUse::kCopied
              ? "they reach the bulletin as they stand, and the BBS shows them as one long line"
              : "this program reads them so, but a DOS program may misread the file";
      AddNote(need.dos_name, path,
              "its lines end in LF alone, not CR LF: " + why + "; unix2dos " +
                  ShellWord(Printable(path)) + " puts the CR LF back");
    }
  }

  Line Start(const Need& need) {
    Line line;
    line.dos_name = need.dos_name.empty() ? "." : Cp437ToUtf8(need.dos_name, true);
    line.path = Printable(fs_.LinuxPath(need.dos_name));
    return line;
  }

  static void Fail(Line& line, const std::string& why) {
    line.ok = false;
    line.found += (line.found.empty() ? "" : "; ") + why;
  }

  // Why a name leads nowhere, from a look at each directory on its way; and
  // the Linux path it would have, as far as it maps.
  void Unreachable(const Need& need, const FileLook& look, Line& line) {
    const std::string& name = need.dos_name;
    if (look.error == kAccessDenied && !look.detail.empty()) {
      Fail(line,
           "a link another account made is on the way, not followed: " + Printable(look.detail));
      return;
    }
    if (HasDrive(name)) {
      const std::string variable = DriveVariable(name[0]);
      const std::optional<std::string> folder = ctx_.platform.env.Get(variable);
      if (!folder || folder->empty()) {
        line.path = "?";
        Fail(line,
             "drive " + name.substr(0, 2) + " is not mapped: set " + variable + " to its folder");
        return;
      }
    }
    // The first directory on the way that is not one.
    std::string prefix = HasDrive(name) ? name.substr(0, 2) : std::string();
    size_t at = prefix.size();
    while (at < name.size()) {
      size_t next = name.find_first_of("\\/", at);
      if (next == std::string::npos) break;
      prefix = name.substr(0, next + 1);
      at = next + 1;
      if (next + 1 == 1 || (HasDrive(name) && next == 2)) {
        // The root itself.
        const FileLook root = fs_.Look(prefix);
        if (root.kind != FileLook::kDirectory) {
          Fail(line, HasDrive(name) ? DriveVariable(name[0]) +
                                          " names no directory: " + Printable(fs_.LinuxPath(prefix))
                                    : "no root directory");
          return;
        }
        continue;
      }
      const FileLook step = fs_.Look(prefix);
      if (step.kind == FileLook::kDirectory) continue;
      const std::string shown = Cp437ToUtf8(prefix, true);
      if (step.kind == FileLook::kMissing) {
        // Its parent is there: the path shows where the directory is missing.
        std::string parent_path =
            fs_.LinuxPath(DosDirectoryOf(prefix.substr(0, prefix.size() - 1)));
        std::string rest = name.substr(DosDirectoryOf(prefix.substr(0, prefix.size() - 1)).size());
        std::replace(rest.begin(), rest.end(), '\\', '/');
        line.path = Printable(parent_path + (parent_path.ends_with("/") ? "" : "/") + rest);
        Fail(line, "the directory " + shown + " is missing");
      } else if (step.kind == FileLook::kUnreachable) {
        Fail(line, "no such place: " + shown);
      } else {
        Fail(line, shown + " is no directory");
      }
      return;
    }
    Fail(line, "not found (error " + std::to_string(look.error) + ")");
  }

  // A name the run locks whose Linux path is too long for the kernel: the
  // run refuses to start (filesystem/run_lock.h), and nothing else about it
  // can be seen by that path.
  bool FailsForItsLength(const Need& need, Line& line) {
    if (!need.lock) return false;
    const std::string spelled = fs_.SpelledLinuxPath(need.dos_name);
    const std::optional<std::string> cause = LongPathCause(spelled);
    if (!cause) return false;
    line.path = Printable(spelled);
    Fail(line, *cause + ": the run cannot lock it and will not start (exit 78)");
    return true;
  }

  Line CheckFile(const Need& need) {
    Line line = Start(need);
    if (FailsForItsLength(need, line)) return line;
    const FileLook look = fs_.Look(need.dos_name);
    switch (look.kind) {
      case FileLook::kUnreachable:
        Unreachable(need, look, line);
        return line;
      case FileLook::kDirectory:
        Fail(line, "a directory where a file belongs");
        return line;
      case FileLook::kOther:
        Fail(line, "not a regular file (a FIFO, socket or device)");
        return line;
      case FileLook::kMissing:
        switch (need.when_missing) {
          case WhenMissing::kStops:
            Fail(line, "missing" + (need.missing_hint.empty() ? "" : ": " + need.missing_hint));
            break;
          case WhenMissing::kMade:
            line.found = "missing, made by the run";
            if (!look.directory_writable) Fail(line, "its directory is not writable by this user");
            break;
          case WhenMissing::kNotNeeded:
            line.found = "missing, not needed";
            break;
          case WhenMissing::kMadeByBbs:
            line.found = "missing, the BBS makes it at the next call";
            break;
        }
        for (const std::string& failure : need.failures) Fail(line, failure);
        return line;
      case FileLook::kFile:
        break;
    }
    const uint64_t size = look.size;
    if (need.record_size != 0) {
      line.found = "present, " + Plural(size / need.record_size, "record", "records") + " of " +
                   std::to_string(need.record_size) + " bytes";
    } else {
      line.found = "present, " + Plural(size, "byte", "bytes");
    }
    if (!need.present_detail.empty()) line.found += ": " + need.present_detail;
    if (need.read && !look.readable) Fail(line, "not readable by this user");
    if (need.write && !look.writable) Fail(line, "not writable by this user");
    if (need.changes_directory && !look.directory_writable) {
      Fail(line, "its directory is not writable by this user (the run replaces or removes it)");
    }
    if (need.record_size != 0 && size % need.record_size != 0) {
      if (need.refuses_partial != nullptr) {
        Fail(line, std::to_string(size) + " bytes, not a whole number of " +
                       need.refuses_partial->name + " user records of " +
                       std::to_string(need.record_size) +
                       " bytes: a layout of another release, which -R and -M will not rewrite");
      } else {
        Fail(line, std::to_string(size) + " bytes, not a whole number of its records");
      }
    }
    if (size < need.min_size) {
      Fail(line, std::to_string(size) + " bytes, shorter than the " +
                     std::to_string(need.min_size) + " the run reads");
    }
    CheckTrust(need, line);
    CheckLock(need, line);
    for (const std::string& failure : need.failures) Fail(line, failure);
    return line;
  }

  Line CheckDirectory(const Need& need) {
    Line line = Start(need);
    if (FailsForItsLength(need, line)) return line;
    const FileLook look = fs_.Look(need.dos_name);
    switch (look.kind) {
      case FileLook::kUnreachable:
        Unreachable(need, look, line);
        // Such as a link another account made in a sticky directory above:
        // the directory check says who can change the way.
        CheckTrust(need, line);
        return line;
      case FileLook::kMissing:
        Fail(line, "missing");
        return line;
      case FileLook::kFile:
      case FileLook::kOther:
        Fail(line, "not a directory");
        return line;
      case FileLook::kDirectory:
        break;
    }
    line.found = "directory";
    if (!look.readable) Fail(line, "not readable by this user");
    CheckTrust(need, line);
    CheckLock(need, line);
    for (const std::string& failure : need.failures) Fail(line, failure);
    return line;
  }

  // The line of the program COMSPEC names: where it is found, and who else
  // can change it.
  Line CheckProgram() {
    Line line;
    line.dos_name = kComspecKey;
    const ProgramFinding found = ctx_.platform.directories->FindProgramWritableByOthers(program_);
    line.path = Printable(found.path.empty() ? program_ : found.path);
    if (found.path.empty()) {
      Fail(line, program_.find('/') != std::string::npos ? "missing" : "not found on PATH");
    } else {
      line.found = "present, the program COMSPEC names";
    }
    FailUntrusted(found.untrusted, line);
    return line;
  }

  // For a run as root, whether another account can write the directory
  // or the file (or a directory on its way).
  void CheckTrust(const Need& need, Line& line) {
    DirectoryTrust* trust = RootsTrust();
    if (!need.trusted || trust == nullptr) return;
    const std::string path = fs_.LinuxPath(need.dos_name);
    FailUntrusted(
        need.directory ? trust->FindWritableByOthers(path) : trust->FindFileWritableByOthers(path),
        line);
  }

  // The check of a run as root, when the run is root's.
  DirectoryTrust* RootsTrust() {
    DirectoryTrust* trust = ctx_.platform.directories;
    return trust != nullptr && trust->RunsAsRoot() ? trust : nullptr;
  }

  static void FailUntrusted(const std::optional<UntrustedEntry>& found, Line& line) {
    if (!found) return;
    Fail(line, "another account can write " + std::string(found->is_file ? "" : "into ") +
                   Printable(found->path) + " and this runs as root: " +
                   UntrustedEntryCause(*found, kProgram, StartedBy::kSchedule));
  }

  void CheckLock(const Need& need, Line& line) {
    RunLocks* locks = ctx_.platform.locks;
    if (!need.lock || locks == nullptr) return;
    const std::string holder = locks->Holder(fs_.LinuxPath(need.dos_name));
    if (!holder.empty()) Fail(line, "another run holds its lock (" + holder + ")");
  }

  RunContext& ctx_;
  FileSystem& fs_;
  std::vector<Need> needs_;
  std::map<std::string, size_t> index_;
  std::vector<Note> notes_;
  std::string program_;  // the value of COMSPEC, for its line
};

// The release as the line of Renegade.dat names it: a size that is no
// release's says what it is read as; 1.x's own Version text is shown as
// stored (a hint only, the installer's).
std::string ReleaseText(const ReleaseFinding& found) {
  std::string text = found.rewritable ? "" : "read as ";
  text += found.release->name;
  if (found.release == &k1xRelease && !found.version.empty()) {
    text += " (Version \"" + Cp437ToUtf8(found.version, true) + "\")";
  }
  return text;
}

// Where the bulletin file is shown to callers: the BBS looks for the
// bulletin's name with .RIP, .AVT and .ANS before .ASC (1.x does, for every
// caller whose terminal takes the file; the older releases' display code is
// not public), so a file of those names beside it hides what the run writes.
void NoteDisplayFilesBeside(RunContext& ctx, Checker& check, const BbsRelease& bbs) {
  if (ctx.config.TextPath().empty()) return;  // its line fails
  const std::string written = Cp437ToUtf8(ctx.base_name + ".ASC", true);
  for (const char* extension : {".RIP", ".AVT", ".ANS"}) {
    const std::string name = ctx.config.TextPath() + ctx.base_name + extension;
    if (ctx.fs().Look(name).kind != FileLook::kFile) continue;
    std::string text;
    if (&bbs == &k1xRelease) {
      text = std::string(bbs.name) +
             " shows this file to every caller whose terminal takes it, in place of " + written +
             ", which this program writes (it looks for .RIP, .AVT and .ANS before .ASC)";
    } else {
      text = std::string(bbs.name) +
             " may show this file to callers whose terminal takes it, in place of " + written +
             ", which this program writes (1.x looks for .RIP, .AVT and .ANS before .ASC)";
    }
    check.AddNote(name, text);
  }
}

// A BASENAME with an extension, or longer than a DOS name: the run adds
// ".ASC" to it as it stands, so "BULL1.ASC" gives BULL1.ASC.ASC, which no
// DOS program opens, and a DOS program asked for a name longer than eight
// characters cuts it to its first eight.  Said with the name to give: the
// part before the first dot, cut to eight.
void NoteBaseNameNoDosName(RunContext& ctx, Checker& check) {
  constexpr size_t kDosNameLength = 8;
  const std::string& base = ctx.base_name;
  const bool has_extension = base.find('.') != std::string::npos;
  if (!has_extension && base.size() <= kDosNameLength) return;
  const std::string instead = base.substr(0, std::min(base.find('.'), kDosNameLength));
  const std::string written = Cp437ToUtf8(base + ".ASC", true);
  std::string text = "BASENAME " + Cp437ToUtf8(base, true);
  if (has_extension) {
    text += " has an extension: the run adds .ASC and writes " + written +
            ", which no DOS program opens";
  } else {
    text += " is longer than the eight characters of a DOS name: the run writes " + written +
            ", which a DOS program looks for as " + Cp437ToUtf8(instead + ".ASC", true);
  }
  text += instead.empty() ? "; give a name of one to eight characters without a dot"
                          : "; give " + Cp437ToUtf8(instead, true) + " instead";
  check.AddNote(BulletinFileName(ctx), text);
}

// What start-up reads and writes before the jobs.  The release and the
// configuration, when they can be read, are left in `ctx`.
bool CheckStartUp(RunContext& ctx, Checker& check, bool rewrites_users) {
  check.Directory("").lock = true;
  check.Directory(ctx.bbs_directory);
  const std::string config_file = ctx.bbs_directory + kConfigFileName;
  Need& config = check.TrustedFile(config_file);
  config.read = true;
  config.lock = true;
  config.min_size = ConfigRecord::kSize;
  if (!EndsInSeparator(ctx.bbs_directory) && !ctx.bbs_directory.empty() &&
      check.Readable(ctx.bbs_directory + "\\" + kConfigFileName)) {
    config.missing_hint =
        "BBSDIR lacks its closing backslash: " + Cp437ToUtf8(ctx.bbs_directory, true) + "\\" +
        kConfigFileName + " is there";
  }
  check.File("Vestran.tpl").read = true;
  if (!check.Readable(config_file)) return false;
  ReleaseFinding found;
  try {
    found = FindRelease(ctx.fs(), ctx.bbs_directory);
  } catch (const RunError&) {
    return false;  // its line tells why
  }
  if (found.release == nullptr) {
    // Every run refuses it (65): its paths would be read from the wrong
    // places.
    check.Find(config_file).failures.push_back(found.refusal);
    return false;
  }
  ctx.release = found;
  const BbsRelease& bbs = ctx.bbs();
  {
    Need& need = check.Find(config_file);
    need.present_detail = ReleaseText(found);
    need.min_size = bbs.config.size;
    if (!found.rewritable) {
      if (rewrites_users) {
        need.failures.push_back(found.not_rewritable);
      } else {
        check.AddNote(config_file, found.not_rewritable);
      }
    }
  }
  try {
    ctx.config = ReadConfigRecord(ctx.fs(), ctx.bbs_directory, bbs.config);
  } catch (const RunError&) {
    return false;  // its line tells why
  }
  const std::pair<const char*, std::string> fields[] = {
      {"DataPath", ctx.config.DataPath()},
      {"TextPath", ctx.config.TextPath()},
      {"LogsPath", ctx.config.LogsPath()},
  };
  for (const auto& [field, path] : fields) {
    if (path.empty()) {
      check.Find(config_file).failures.push_back(std::string(field) + " is empty");
    } else {
      check.Directory(path);
    }
  }
  check.Add(HistoryFile(bbs, ctx.config));
  check.Add(SysopLogFile(ctx.config));
  Need& bulletin = check.TrustedFile(BulletinFileName(ctx), WhenMissing::kMade);
  bulletin.write = true;
  NoteBaseNameNoDosName(ctx, check);
  // Tonight's bulletin is made beside last night's and renamed over it; a
  // directory that takes no new file has it written in place instead.
  const FileLook bulletin_look = ctx.fs().Look(BulletinFileName(ctx));
  if (bulletin_look.kind == FileLook::kFile && bulletin_look.writable &&
      !bulletin_look.directory_writable) {
    check.AddNote(BulletinFileName(ctx),
                  "its directory is not writable by this user: the run writes the bulletin in "
                  "place, and a caller may read it half written");
  }
  NoteDisplayFilesBeside(ctx, check, bbs);
  return true;
}

// Each job's files, as the job describes them (core/job_files.h), and what
// the check run finds worth a note in them.  `config` is null when
// Renegade.dat cannot be read: the names it gives are then unknown, and so
// is the release.
using JobCheck = void (*)(RunContext& ctx, Checker& check, const ConfigRecord* config);

// The release and configuration the job's files follow; both null when
// unknown.
JobFileSource RunOf(const RunContext& ctx, const ConfigRecord* config) {
  return {ctx.bbs_directory, config != nullptr ? ctx.release.release : nullptr, config};
}

// How many of Laston.dat's calls `counts` takes; none where it is missing
// and the BBS removes it at its day change.  Unknown when it cannot be
// read: its line tells.
template <typename Counts>
std::optional<uint64_t> CountCalls(RunContext& ctx, const BbsRelease& bbs,
                                   const std::string& file_name, const Counts& counts) {
  const FileLook look = ctx.fs().Look(file_name);
  if (look.kind == FileLook::kMissing && bbs.last_callers.missing_is_empty) return 0;
  if (look.kind != FileLook::kFile || !look.readable) return std::nullopt;
  uint64_t count = 0;
  try {
    ForEachLastCaller(ctx.fs(), file_name, bbs.last_callers,
                      [&](const LastCallerRecord& call) { count += counts(call) ? 1 : 0; });
  } catch (const RunError&) {
    return std::nullopt;
  }
  return count;
}

// What the note on an empty Laston.dat says after the job's consequence.
std::string NoCallCause(RunContext& ctx, const BbsRelease& bbs, const std::string& file_name,
                        const char* holds_none) {
  std::string cause = ctx.fs().Look(file_name).kind == FileLook::kMissing
                          ? std::string("this file is missing")
                          : std::string("this file holds ") + holds_none;
  if (bbs.last_callers.missing_is_empty) {
    cause += std::string("; ") + bbs.name +
             " empties it at its day change, so run the night's jobs before midnight";
  }
  return cause;
}

void CheckLastCallers(RunContext& ctx, Checker& check, const ConfigRecord* config) {
  const JobFileSource run = RunOf(ctx, config);
  const LastCallersFiles files = LastCallersFilesOf(run);
  check.Add(files.All());
  if (files.callers) {
    const BbsRelease& bbs = *run.bbs;
    const std::string& name = files.callers->dos_name;
    // The bulletin shows the callers the BBS's own list shows.
    const std::optional<uint64_t> visible =
        CountCalls(ctx, bbs, name, [](const LastCallerRecord& call) { return !call.invisible; });
    if (visible == 0u) {
      const bool marks_unseen = bbs.last_callers.record.Find("Invisible") != nullptr;
      check.AddNote(
          name,
          "the last-callers bulletin (-L) will show its placeholders (\"Unknown\" "
          "from \"Somewhere\"): " +
              NoCallCause(ctx, bbs, name, marks_unseen ? "no visible caller" : "no caller"));
    }
  }
}

void CheckStatistics(RunContext& ctx, Checker& check, const ConfigRecord* config) {
  check.Add(StatisticsFilesOf(RunOf(ctx, config)).All());
}

void CheckQuote(RunContext& ctx, Checker& check, const ConfigRecord* config) {
  check.Add(QuoteFilesOf(RunOf(ctx, config)).All());
}

void CheckAccountInfo(RunContext& ctx, Checker& check, const ConfigRecord* config) {
  check.Add(AccountInfoFilesOf(RunOf(ctx, config)).All());
}

void CheckBonus(RunContext& ctx, Checker& check, const ConfigRecord* config) {
  const JobFileSource run = RunOf(ctx, config);
  const BonusFiles files = BonusFilesOf(run);
  check.ReadSettings(files.settings, [&] { ReadBonusSettings(ctx.fs()); });
  check.Add(files.All());
  // Where not every call may be drawn, a night without one to draw gives
  // nothing and is no failure.
  if (files.callers && !EveryCallMayBeDrawn(run.bbs->last_callers)) {
    const std::string& name = files.callers->dos_name;
    const std::optional<uint64_t> drawable = CountCalls(ctx, *run.bbs, name, MayBeDrawn);
    if (drawable == 0u) {
      check.AddNote(name,
                    "the random bonus (-R) will reward no one: " +
                        NoCallCause(ctx, *run.bbs, name, "no ended call of a visible caller"));
    }
  }
}

// The earlier nights kept of `dos_name` (jobs/night_keeping.h), found
// whether or not VESTRAN_KEEP_NIGHTS asks for them tonight, and a kept name
// that holds what a run leaves alone.
void NoteKeptNights(RunContext& ctx, Checker& check, const std::string& dos_name) {
  std::unique_ptr<NightFolder> folder = ctx.fs().OpenNightFolder(dos_name);
  if (!folder) return;
  std::vector<std::string> kept;
  const std::vector<FolderEntry> entries = LookAtKeptNights(*folder, dos_name);
  for (int night = 0; night <= kMostNights; ++night) {
    const std::string name = KeptNightName(dos_name, night);
    const FolderEntry& entry = entries[night];
    if (entry.kind == FolderEntry::kOther) {
      check.AddNote(name, folder->PathOf(name),
                    entry.what + " stands where a night of " + dos_name +
                        " is kept: no night of it is kept until it goes");
    } else if (entry.kind == FolderEntry::kFile && night > 0) {
      kept.push_back(name);
    }
  }
  const int nights = NightsToKeep(ctx.platform.env.Get(kKeepNightsVariable)).nights;
  if (kept.empty() && nights == 0) return;
  std::string text =
      kept.empty() ? std::string("no earlier night kept yet")
                   : std::to_string(kept.size()) +
                         (kept.size() == 1 ? " earlier night kept: " : " earlier nights kept: ") +
                         kept.front() + (kept.size() > 1 ? " to " + kept.back() : "");
  text += nights == 0 ? "; VESTRAN_KEEP_NIGHTS is not set, so no more are kept"
                      : "; " + std::string(kKeepNightsVariable) + "=" + std::to_string(nights);
  check.AddNote(dos_name, folder->PathOf(folder->file_name()), text);
}

void CheckRanking(RunContext& ctx, Checker& check, const ConfigRecord* config) {
  const JobFileSource run = RunOf(ctx, config);
  RankTable table;
  const bool read = check.ReadSettings(RankingFilesOf(run, nullptr).table,
                                       [&] { table = ReadRankTable(ctx.fs()); });
  const RankingFiles files =
      RankingFilesOf(run, read ? &table : nullptr,
                     NightsToKeep(ctx.platform.env.Get(kKeepNightsVariable)).nights > 0);
  if (read && !files.users) {
    check.Find(files.table.found.dos_name).failures.push_back("line 19 names no user file");
  }
  check.Add(files.All());
  NoteKeptNights(ctx, check, files.copy.dos_name);
}

void CheckBackup(RunContext& ctx, Checker& check, const ConfigRecord* config) {
  const BackupFiles files = BackupFilesOf(RunOf(ctx, config));
  check.Add(files.All());
  if (config && config->MsgPath().empty()) {
    check.Find(ctx.bbs_directory + kConfigFileName).failures.push_back("MsgPath is empty");
  }
  for (const JobFile& archive : files.archives) {
    NoteKeptNights(ctx, check, archive.dos_name);
  }
}

void CheckBirthdays(RunContext& ctx, Checker& check, const ConfigRecord* config) {
  check.Add(BirthdaysFilesOf(RunOf(ctx, config)).All());
}

void CheckFrontDoor(RunContext& ctx, Checker& check, const ConfigRecord*) {
  NetworkList list;
  const FrontDoorFiles unread = FrontDoorFilesOf(nullptr);
  if (!check.ReadSettings(unread.network_list, [&] {
        list = ReadNetworkList(ctx.fs(), unread.network_list.read.dos_name);
      })) {
    return;
  }
  if (list.front_door_path.empty()) {
    check.Find(unread.network_list.found.dos_name)
        .failures.push_back("line 1 names no FrontDoor directory");
    return;
  }
  check.Add(FrontDoorFilesOf(&list).All());
}

// The jobs' switches in the order of the job table (vestran/job_table.h).
struct JobChecks {
  const char* upper_switch;
  const char* lower_switch;
  JobCheck check;
};

constexpr std::array<JobChecks, 9> kJobChecks = {{
    {"-L", "-l", CheckLastCallers},
    {"-S", "-s", CheckStatistics},
    {"-Q", "-q", CheckQuote},
    {"-I", "-i", CheckAccountInfo},
    {"-R", "-r", CheckBonus},
    {"-M", "-m", CheckRanking},
    {"-BK", "-bk", CheckBackup},
    {"-B", "-b", CheckBirthdays},
    {"-F", "-f", CheckFrontDoor},
}};

// The widest a column is padded to; a longer entry pushes its line on.
constexpr size_t kMaxNameColumn = 40;
constexpr size_t kMaxPathColumn = 64;

// The lines, then the notes in the same columns (the columns as wide as
// the lines make them).
std::string Format(const std::vector<Line>& lines, const std::vector<Note>& notes) {
  size_t name_width = 0;
  size_t path_width = 0;
  for (const Line& line : lines) {
    name_width = std::max(name_width, std::min(Width(line.dos_name), kMaxNameColumn));
    path_width = std::max(path_width, std::min(Width(line.path), kMaxPathColumn));
  }
  std::string text;
  for (const Line& line : lines) {
    text += std::string(line.ok ? "ok  " : "FAIL") + "  " + PadTo(line.dos_name, name_width) +
            "  " + PadTo(line.path, path_width) + "  " + line.found + "\n";
  }
  for (const Note& note : notes) {
    text += "note  " + PadTo(note.dos_name, name_width) + "  " + PadTo(note.path, path_width) +
            "  " + note.text + "\n";
  }
  return text;
}

}  // namespace

std::vector<CheckedName> CheckedJobNames(RunContext& ctx, const std::string& job_switch) {
  Checker check(ctx);
  for (const JobChecks& job : kJobChecks) {
    if (job_switch == job.upper_switch || job_switch == job.lower_switch) {
      job.check(ctx, check, &ctx.config);
    }
  }
  return check.Names();
}

int RunCheck(const std::vector<std::string>& args, Platform& platform, Streams& out) {
  if (args.size() < 3) {
    out.WriteOutput(std::string(kProgram) +
                    " --check: needs the run's command line: vestran --check SWITCH... "
                    "BASENAME BBSDIR\n");
    return kExitUsage;
  }
  RunContext ctx(platform);
  SplitCommandLine(args, ctx);
  // The run would say the same of the arguments, and refuse a command line
  // that asks for no job before it looks at any file.
  for (const std::string& line : NotASwitchLines(args)) out.WriteError(line + "\n");
  if (!AsksForAJob(ctx.option_slots)) {
    out.WriteError(NoJobLine() + "\n");
    return kExitUsage;
  }
  Checker check(ctx);
  const bool config_read = CheckStartUp(ctx, check, RewritesUserFile(ctx));
  const ConfigRecord* config = config_read ? &ctx.config : nullptr;
  // The jobs in the order a run dispatches them (vestran/job_table.h).
  for (bool upper : {true, false}) {
    for (const std::string& slot : ctx.option_slots) {
      for (const JobChecks& job : kJobChecks) {
        if (slot == (upper ? job.upper_switch : job.lower_switch)) {
          job.check(ctx, check, config);
          break;
        }
      }
    }
  }
  int failed = 0;
  const std::vector<Line> lines = check.Lines(failed);
  std::string text = Format(lines, check.notes());
  const std::string count = Plural(lines.size(), "file or directory", "files and directories");
  if (failed == 0) {
    text += std::string(kProgram) + " --check: " + count + ", all as the run needs them\n";
  } else {
    text += std::string(kProgram) + " --check: " + std::to_string(failed) + " of " + count +
            " not as the run needs them";
    if (!config_read) text += "; the names that Renegade.dat gives were not checked";
    text += "\n";
  }
  out.WriteOutput(text);
  return failed == 0 ? 0 : kExitConfig;
}

}  // namespace vestran
