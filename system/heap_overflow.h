// Running out of memory: error 203, the heap overflow of the DOS run-time
// library.
//
// A failed allocation throws std::bad_alloc, and the program's entry
// catches it beside RunError: the report "Runtime error 203 at allocate
// memory.", exit status 203, the screen dumped and the terminal restored as
// at every other end.  Two things keep that end possible when memory is
// short:
//   - a reserve of memory, taken at start and given back at the first
//     failed allocation (the new-handler), for the end to work with;
//   - a terminate handler for a std::bad_alloc that escapes all the same
//     (a second failure during that end, or one thrown where nothing can
//     catch it): it calls the program's `restore`, writes the report line,
//     prepared in advance, with write(2), and ends the process with
//     _exit(203).
// Any other exception that escapes ends the process as it did (the
// previous terminate handler: a message and abort).
//
// The kernel's out-of-memory killer is another matter: it ends the process
// with SIGKILL, which nothing can catch (exit status 137).
#ifndef VESTRAN_SYSTEM_HEAP_OVERFLOW_H_
#define VESTRAN_SYSTEM_HEAP_OVERFLOW_H_

#include "system/error.h"

namespace vestran {

inline constexpr char kHeapOverflowWhere[] = "allocate memory";

// The error the entry reports for a std::bad_alloc.
inline RunError HeapOverflowError() { return RunError(kHeapOverflow, kHeapOverflowWhere); }

// The terminate handler is installed before main by this file (linked in
// through this function); this installs the reserve and the new-handler,
// early in main, and names the program's restore function.
// `restore` (may be null) puts the terminal back without allocating and
// without throwing.
void InstallHeapOverflowEnd(void (*restore)());

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_HEAP_OVERFLOW_H_
