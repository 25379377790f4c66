// What every job of a VESTRAN run reads: the platform it runs on and the
// values start-up has set up.
#ifndef VESTRAN_CORE_RUN_CONTEXT_H_
#define VESTRAN_CORE_RUN_CONTEXT_H_

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "bbsdata/bbs_release.h"
#include "bbsdata/config_record.h"
#include "bbsdata/history_record.h"
#include "bbsdata/last_caller_record.h"
#include "console/console.h"
#include "dosnames/directory_trust.h"
#include "filesystem/file_system.h"
#include "filesystem/run_lock.h"
#include "system/clock.h"
#include "system/environment.h"
#include "system/process.h"
#include "system/random.h"

namespace vestran {

// The operating system as the programs see it; tests put fakes here.
struct Platform {
  FileSystem& fs;
  Clock& clock;
  Environment& env;
  Console& console;
  RandomSource& random;
  ProcessRunner& processes;
  // The built-in command interpreter's archiver; null makes no archive.
  Archiver* archiver = nullptr;
  // The run's locks on its working directory and Renegade.dat; null takes
  // none.
  RunLocks* locks = nullptr;
  // Tells whether a run as root may work in the BBS's directories; null
  // checks none.
  DirectoryTrust* directories = nullptr;
};

// Fifteen colour texts, slots 1 to 15 (held at indexes 0 to 14), shared by
// the bulletins of one run.  They start empty; a colour file replaces the
// first N of them.
using ColourSet = std::array<std::string, 15>;

inline constexpr int kOptionSlotCount = 9;

struct RunContext {
  explicit RunContext(Platform& p) : platform(p) {}

  Platform& platform;
  FileSystem& fs() { return platform.fs; }
  Console& console() { return platform.console; }

  std::array<std::string, kOptionSlotCount> option_slots;
  std::string base_name;
  std::string bbs_directory;

  // The BBS release that Renegade.dat shows, and so the layouts of every
  // file of the BBS; the mid-1990s release until start-up has looked.
  ReleaseFinding release;
  const BbsRelease& bbs() const { return *release.release; }
  ConfigRecord config;
  HistoryRecord latest_history;
  double activity_percent = 0;
  ColourSet colours;
  // The last-callers bulletin's eight callers, slots 1 to 8 at indexes 0 to
  // 7.  They live for the run: a slot whose record the file lacks keeps the
  // caller number and highlight flag it held (zero on first use).
  std::array<LastCallerRecord, 8> last_caller_slots;

  // Tonight's bulletin file from start-up until it is put in place after
  // the last bulletin job (core/bulletin.h); null before and after, and in
  // a run without bulletin jobs.
  std::unique_ptr<WholeFile> bulletin_file;

  // How many earlier nights the backup keeps (jobs/night_keeping.h), once
  // a job has read it.
  std::optional<int> nights_to_keep;

  // Lines for the sysop (DiagnosticLine) about how the run went, written
  // to standard error when it ends, after the run's report: what a job
  // left undone without ending the run, and what is no failure of it.
  std::vector<std::string> notes;
  // The exit status of the first failure met that did not end the run
  // (kExitCantCreate: work a job promised was not done); 0 while there is
  // none.  It is the run's status, also when a later error ends the run:
  // the first failure met decides.
  int first_failure_status = 0;
};

}  // namespace vestran

#endif  // VESTRAN_CORE_RUN_CONTEXT_H_
