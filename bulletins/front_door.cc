#include "bulletins/front_door.h"

namespace vestran {

// Not built yet: the switch is accepted and does nothing.
void RunFrontDoorJob(RunContext&) {}

}  // namespace vestran
