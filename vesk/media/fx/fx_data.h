#pragma once

// The data objects of an effect: what it holds per input (its data list) and as its output, read by owners
// that connect effects (the node graph) by kind.
//   fx_data          abstract base: type() answers the kind
//   fx_data_blob     kind 0: the blob points an effect publishes or takes in (blob.h); its owner replaces
//                    them each frame
//   fx_data_texture  kind 2: one managed texture rectangle, empty until someone draws into it
// An effect owns its data objects (light_fx::data, light_fx::output); the texture inside is a shared handle,
// so the GL texture lives as long as any handle refers to it.
//
// Threads: owned by their effect; the effect's rules hold.

#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/fx/blob.h"

#include <cstdint>
#include <vector>

namespace vesk::media::fx {

enum fx_data_kind : int32_t {
    fx_data_kind_blob = 0,
    fx_data_kind_texture = 2,
};

class fx_data {
public:
    virtual ~fx_data() = default;
    virtual int32_t type() const = 0;

protected:
    fx_data() = default;
    fx_data(const fx_data&) = default;
    fx_data& operator=(const fx_data&) = default;
};

class fx_data_blob : public fx_data {
public:
    int32_t type() const override { return fx_data_kind_blob; }

    std::vector<blob_point> points;
};

class fx_data_texture : public fx_data {
public:
    int32_t type() const override { return fx_data_kind_texture; }

    gl::texture_rectangle texture{true}; // managed: its storage is recycled through the texture manager
};

} // namespace vesk::media::fx
