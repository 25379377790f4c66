#include "core/frame.h"

#include "vestran/job_table.h"
