#pragma once

// Start-up and shut-down of the media framework, shared by every object that decodes or encodes through it
// (the movie decoder, the movie-audio reader, the MP4 encoder): each object calls startup() when it is built
// and shutdown() when it goes.
//
// On Linux the framework is FFmpeg, which needs no start-up, so both calls only keep count: the count says how
// many such objects live (tests use it to see that every start-up found its shut-down). Both answer 0, the
// success code; neither can fail.
// Threads: any thread; the count is atomic.

#include <cstdint>

namespace vesk::media::wmf {

int32_t startup();
int32_t shutdown();
// Start-ups not yet matched by a shut-down.
int64_t startup_count();

} // namespace vesk::media::wmf
