#pragma once

// sequence_proxy: the render copy of a sequence (the cross-fade snapshot, and a pair per own-clock screen).
// Its sub-sequences are sub_sequence_proxy copies; it runs its own clock and never feeds the screens.
//
// Threads: built and drawn on the thread that draws the show.

#include "vesk/show/sequence.h"
#include "vesk/show/time_engine/time_engine.h"
#include "vesk/timing/time.h"

#include <vector>

namespace vesk::show {

class sequence_proxy : public sequence {
public:
    // An empty proxy: empty name, id -1, no data.
    sequence_proxy();
    // A copy of source (copy()).
    explicit sequence_proxy(const sequence& source);
    ~sequence_proxy() override = default;

    // --- Cross fades (cross_fade.cpp) ------------------------------------------------------------------------
    // Drawing thread. Starts a cross fade of every screen: the copy (refreshed from source when given) plays
    // on from `from` at speed and mixes out over duration.
    void start_cross_fade(const timing::time& from, const timing::time& duration, double speed, sequence* source);
    // True as soon as one screen still cross fades (screens found finished on the way are ended).
    bool is_cross_fading();
    // Renders the outgoing copy at its own time and mixes it into the targets with the same screen ids; the
    // layers' player volumes follow the mix.
    void render_cross_fade(const std::vector<sub_sequence*>& targets, bool low_res, bool preview_shown);

    time_engine clock;
    // The proxy clock's time at its last render.
    timing::time last_time;
};

} // namespace vesk::show
