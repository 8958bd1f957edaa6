#pragma once

// blob_light_fx: the base of the effects that react to blobs (the curtain, shape-ripple and vector-quantise
// effects). It answers kind 5, holds its own blob list, and puts one fx_data_blob after the input textures
// in its data list, at the index equal to the number of inputs.
//
// Blob source: with use_own_data set an effect uses blobs as they stand (an owner feeds them); otherwise it
// takes the blobs of the first live effect named "blob_tracking" that is a blob_source, or none when no
// tracker is live.
//
// Threads: as light_fx.

#include "vesk/media/fx/blob.h"
#include "vesk/media/fx/light_fx.h"

#include <cstdint>
#include <string>

namespace vesk::media::fx {

// What a blob tracker effect adds to itself so that blob effects can read its blobs (its own rules say when
// the list is current; the blob effects read it on the drawing thread, after the tracker's after_render).
class blob_source {
public:
    virtual blob_list published_blobs() const = 0;

protected:
    ~blob_source() = default;
};

class blob_light_fx : public light_fx {
public:
    static constexpr const char* blob_tracker_name = "blob_tracking";

    using light_fx::light_fx;

    int32_t type() const override { return fx_kind_blob; }
    // One fx_data_texture per input, one empty fx_data_blob, then a new output; the output's texture.
    gl::texture_rectangle* create_textures() override;

    // The blobs to work on this frame (see Blob source above).
    blob_list current_blobs() const;
    blob_list blobs;
};

} // namespace vesk::media::fx
