#ifndef VESTRAN_BULLETINS_FRONT_DOOR_H_
#define VESTRAN_BULLETINS_FRONT_DOOR_H_

#include "core/run_context.h"

namespace vestran {

void RunFrontDoorJob(RunContext& ctx);

}  // namespace vestran

#endif  // VESTRAN_BULLETINS_FRONT_DOOR_H_
