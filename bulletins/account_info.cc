#include "bulletins/account_info.h"

namespace vestran {

// Not built yet: the switch is accepted and does nothing.
void RunAccountInfoJob(RunContext&) {}

}  // namespace vestran
