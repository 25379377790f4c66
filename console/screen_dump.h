// The final screen of a program, for VESTRAN_SCREEN_DUMP.
#ifndef VESTRAN_CONSOLE_SCREEN_DUMP_H_
#define VESTRAN_CONSOLE_SCREEN_DUMP_H_

#include <string>

#include "console/console.h"
#include "dosnames/directory_trust.h"
#include "filesystem/file_system.h"
#include "system/environment.h"

namespace vestran {

// Where a run writes the dump that VESTRAN_SCREEN_DUMP names.
//
// A run as root writes it only into a directory that passes root's rule for
// the directories it works in (dosnames/directory_trust.h), checked up to
// "/": no other account may own the directory or write into it, a sticky
// one like /tmp included, for whoever can make entries there can have a
// file of its own, or a link, waiting under the dump's name.  The dump is
// then a new file of root's with mode 0644 less the umask, never the mode
// of a file it replaces.  A dump refused so is a record missing, not a
// failure of the run: the line says why, and the exit status stays.
struct ScreenDumpTarget {
  std::string path;      // the Linux path to write; empty: no dump
  std::string refusal;   // why a run as root writes none (a DiagnosticLine); empty otherwise
  bool as_root = false;  // the dump is root's: mode 0644 less the umask
};

// `trust` null: no check (a run as no one in particular).  `program`
// starts the line of a refusal.
ScreenDumpTarget FindScreenDumpTarget(const Environment& env, DirectoryTrust* trust,
                                      const std::string& program);

// Writes the console's screen (Screen::Dump) to the file that
// VESTRAN_SCREEN_DUMP names, if it is set and FindScreenDumpTarget lets it,
// replacing it.  The name is a Linux path, taken as written: no drive
// letters, and no other file whose name differs only in case is touched.  A
// refusal or a failure is reported on standard error and changes nothing
// else: the dump is a by-product of the run, never its result.
void WriteScreenDump(const Environment& env, FileSystem& fs, Console& console,
                     DirectoryTrust* trust, const std::string& program);

// Holds the directory of the file that VESTRAN_SCREEN_DUMP names, if it is
// set, from the start of the program (FileSystem::HoldDirectoryOf): the
// dump is written there at the end, whatever has been renamed meanwhile.
void HoldScreenDumpDirectory(const Environment& env, FileSystem& fs);

}  // namespace vestran

#endif  // VESTRAN_CONSOLE_SCREEN_DUMP_H_
