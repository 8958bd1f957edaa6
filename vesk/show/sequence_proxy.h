#pragma once

// sequence_proxy: the render copy of a sequence (the cross-fade snapshot, and a pair per own-clock screen).
// Its sub-sequences are sub_sequence_proxy copies; it runs its own clock and never feeds the screens.
//
// Threads: built and drawn on the thread that draws the show.

#include "vesk/show/sequence.h"
#include "vesk/show/time_engine/time_engine.h"
#include "vesk/timing/time.h"

namespace vesk::show {

class sequence_proxy : public sequence {
public:
    // An empty proxy: empty name, id -1, no data.
    sequence_proxy();
    // A copy of source (copy()).
    explicit sequence_proxy(const sequence& source);
    ~sequence_proxy() override = default;

    time_engine clock;
    timing::time proxy_time;
};

} // namespace vesk::show
