// What a job does with each file and directory it uses, written once
// beside the job: the job builds its names from it, and the check run
// (vestran/check_run.h) looks at every entry as the job would use it, so
// the two cannot go apart.
//
// A job gives its files as a small struct of JobFile members built from
// the run's release and configuration (JobFileSource), with All() listing
// them in the order the check run shows them.  The files that depend on
// Renegade.dat are left out where the check run could not read it; those
// that depend on a settings file are given by a second function of what
// that file holds, once it has been read.
#ifndef VESTRAN_CORE_JOB_FILES_H_
#define VESTRAN_CORE_JOB_FILES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bbsdata/bbs_release.h"
#include "bbsdata/config_record.h"
#include "core/run_context.h"

namespace vestran {

// What becomes of a job when a file is missing.
enum class WhenMissing {
  kStops,      // the run or its job stops (or the job cannot do its work)
  kMade,       // the job makes it: fine where its directory lets it
  kNotNeeded,  // read only when it is there
  kMadeByBbs   // the BBS removes it at its day change and makes it at the next call
};

// How a job reads a text file's lines.
enum class LineUse {
  kNone,
  // Copied into the bulletin line ends and all (the template, an entry of
  // the quote files): the BBS shows lines ended by LF alone as one long
  // line.
  kCopied,
  // Read line by line or value by value (the colour and settings files):
  // this program takes a lone LF as a line end, a DOS program may not.
  kRead,
};

// One file or directory of a job, or the program it starts.
struct JobFile {
  enum class Kind {
    kFile,
    kDirectory,  // a directory the job works in
    kProgram,    // the program COMSPEC names, started where COMSPEC is set
  };
  // As the job spells it (the check run shows it so, and looks for entries
  // of other spellings beside it); empty for the program, which COMSPEC
  // names.
  std::string dos_name;
  Kind kind = Kind::kFile;
  WhenMissing when_missing = WhenMissing::kStops;
  bool read = false;
  bool write = false;  // written in place, appended to, or emptied
  // Replaced by a file made beside it, or removed, even when it is there:
  // its directory must let its entries change.
  bool changes_directory = false;
  // For a run as root: a directory the job works in, or a file that steers
  // it or that it writes into, which no other account may write.
  bool trusted = false;
  size_t record_size = 0;  // a file of records of this size; 0: none, or a release not known
  uint64_t min_size = 0;   // the bytes the job reads at least
  // A user file rewritten in this later release's layout: a partial record
  // at its end is a layout of another release, which the job refuses.
  const BbsRelease* refuses_partial = nullptr;
  LineUse lines = LineUse::kNone;
  bool made_by_setup = false;  // a settings file that vestran-setup writes
};

using JobFiles = std::vector<JobFile>;

// What the names and layouts of a job's files follow: the BBS directory,
// and the release and configuration that Renegade.dat gives, both null
// where it could not be read.
struct JobFileSource {
  std::string bbs_directory;
  const BbsRelease* bbs = nullptr;
  const ConfigRecord* config = nullptr;
};

// As a run knows them once start-up has read Renegade.dat.
JobFileSource SourceOf(const RunContext& ctx);

// A file that is read whole or in part.
JobFile ReadFile(std::string dos_name, WhenMissing when_missing = WhenMissing::kStops);
// A text file read as lines.
JobFile TextFile(std::string dos_name, LineUse use);
// A file of records of `record_size` bytes, of which at least `min_records`
// are read.
JobFile RecordFile(std::string dos_name, size_t record_size, uint64_t min_records,
                   WhenMissing when_missing = WhenMissing::kStops);
// A file of the current directory that the job creates and reads back.
JobFile ScratchFile(std::string dos_name);
// A file that steers the job or that the job writes into.
JobFile TrustedFile(std::string dos_name, WhenMissing when_missing = WhenMissing::kStops);
// A directory the job works in.
JobFile WorkDirectory(std::string dos_name);
// The program COMSPEC names, which the job starts instead of doing the work
// itself (jobs/command_interpreter.h).
JobFile ComspecProgram();

// A settings file that vestran-setup writes: found by the job as
// `check_name`, then read as lines by its reader as `read_name` (the two
// spellings name one file, matched without regard to case).
struct SettingsFile {
  JobFile found;
  JobFile read;
};
SettingsFile SettingsFileOf(std::string check_name, std::string read_name);

// The files every job of a run may share, in their readers' spellings:
// Renegade.dat, History.Dat (at least one day) and Laston.dat (at least
// `min_records` calls), each in the release's layout, and the user file.
JobFile ConfigFile(const JobFileSource& run);
JobFile HistoryFile(const BbsRelease& bbs, const ConfigRecord& config);
JobFile LastCallerFile(const BbsRelease& bbs, const ConfigRecord& config, uint64_t min_records);
// `name` read as the user file, at least `min_records` records of it.
JobFile UserFile(const BbsRelease& bbs, const std::string& name, uint64_t min_records);
// A user file that a job rewrites, in the release's layout (records of no
// known size where it is not known).
JobFile RewrittenUserFile(const BbsRelease* bbs, const std::string& name, uint64_t min_records);

// Adds `file` to `files` when there is one.
void AddTo(JobFiles& files, const std::optional<JobFile>& file);

}  // namespace vestran

#endif  // VESTRAN_CORE_JOB_FILES_H_
