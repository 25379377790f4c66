// vestran-setup's session: the menu of the three editors (setup/editors.h)
// and every way out of it.
#ifndef VESTRAN_VESTRAN_SETUP_SETUP_H_
#define VESTRAN_VESTRAN_SETUP_SETUP_H_

#include "setup/editors.h"

namespace vestran {

// The whole program: the menu, at most one editor, and every way out (the
// terminal given back, the run-time error report, the screen dump).
// Returns the exit status: 0, 65 for settings an editor refused to save,
// 255 for the break key, or the error number.
// A terminating signal is thrown on as TerminatedBySignal once all that is
// done.
int RunSetup(SetupContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_VESTRAN_SETUP_SETUP_H_
