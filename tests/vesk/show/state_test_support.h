#pragma once

// Helpers of the clip-state and composer tests: the log lines written since a mark and the rest of a stream,
// shared with the other components' tests.

#include "tests/support/log_mark.h"
#include "tests/support/stream_rest.h"

namespace vesk::show::test {

using vesk::test::log_mark;
using vesk::test::rest_of;

} // namespace vesk::show::test
