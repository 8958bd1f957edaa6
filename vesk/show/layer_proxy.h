#pragma once

// layer_proxy: the render copy of a layer. It shares the source's clips, except the clip being played
// (unless it is a media clip): the proxy keeps that clip object and the source layer switches to a fresh copy
// of it, so the source can be edited while the copy is drawn. It gets its own players.
//
// Threads: built and drawn on the thread that draws the show.

#include "vesk/show/layer.h"

namespace vesk::show {

class layer_proxy : public layer {
public:
    // Takes over from source (which loses the current clip object as described above).
    explicit layer_proxy(layer& source);
    ~layer_proxy() override = default;
};

} // namespace vesk::show
