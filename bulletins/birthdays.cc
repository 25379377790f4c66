#include "bulletins/birthdays.h"

namespace vestran {

// Not built yet: the switch is accepted and does nothing.
void RunBirthdaysJob(RunContext&) {}

}  // namespace vestran
