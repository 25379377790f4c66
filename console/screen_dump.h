// The final screen of a program, for VESTRAN_SCREEN_DUMP.
#ifndef VESTRAN_CONSOLE_SCREEN_DUMP_H_
#define VESTRAN_CONSOLE_SCREEN_DUMP_H_

#include "console/console.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace vestran {

// Writes the console's screen (Screen::Dump) to the file that
// VESTRAN_SCREEN_DUMP names, if it is set, replacing it.  The name is a
// Linux path, taken as written: no drive letters, and no other file whose
// name differs only in case is touched.  A failure is
// reported on standard error and changes nothing else: the dump is a
// by-product of the run, never its result.
void WriteScreenDump(const Environment& env, FileSystem& fs, Console& console);

// Holds the directory of the file that VESTRAN_SCREEN_DUMP names, if it is
// set, from the start of the program (FileSystem::HoldDirectoryOf): the
// dump is written there at the end, whatever has been renamed meanwhile.
void HoldScreenDumpDirectory(const Environment& env, FileSystem& fs);

}  // namespace vestran

#endif  // VESTRAN_CONSOLE_SCREEN_DUMP_H_
