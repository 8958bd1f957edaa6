#pragma once

// The profiler and monitoring component.
//
// monitoring_singleton   the profiler front end: begin and end sections, thread names, which repository is current
// profile_scope          times a block as a named section when profiling is on
// repository_version     what every profile repository offers the front end
// profiler_repository_v1 the repository current while "Use Profiler V2 (WIP)" is off
// profiler_repository_v2 the repository current while "Use Profiler V2 (WIP)" is on

#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/monitoring/profile_scope.h"
