#pragma once

// The composer record every clip embeds; only a Composer clip (type 13) uses it: each source names a layer
// whose current clip is drawn into the clip's texture, in list order.
//
// Text form <composer> (inside the clip's <co>): <source_ids_size>, one <composer_source_iter_v2> per
// source holding a <layer_parameters>, then <use_source_alpha>, <use_custom_resolution>, <width>, <height>.
// Older files list <composer_source_iter> entries holding only a layer id.
//
// A file's <source_ids_size> is not trusted: the list grows only to the sources the element really holds
// (at most max_sources), so a damaged count cannot make the reader allocate without bound.
//
// Threads: the main thread edits, reads and writes the record; the drawing reads it on the thread that
// draws the show while the main thread waits.

#include "vesk/show/layer_parameters.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace vesk::show {

class layer;

struct composer {
    // Kept for the drawing (the layers among which source ids are looked up); never stored.
    int64_t drawing_value = 0;
    std::vector<layer*> layer_references;

    std::vector<layer_parameters> sources;
    int32_t width = 1920;
    int32_t height = 1080;
    // Not stored and not used by the composer's own operations.
    int32_t spare_value_1 = 0;
    int32_t spare_value_2 = -1;
    int32_t spare_value_3 = -1;
    bool spare_flag = false;
    // Set: each source layer's clip is drawn with its own blend mode and opacity; clear: with the source's.
    bool use_source_alpha = true;
    // Set: the composer clip is drawn no larger than width by height.
    bool use_custom_resolution = false;

    // The most sources one composer holds; a file that declares more gets this many at most.
    static constexpr int32_t max_sources = 4096;

    // --- Render (composer_render.cpp) ---
    // Composes the sources' current clips, in order, onto the bound draw target of width x height (cleared
    // first), looking the layers up among layer_references; without use_source_alpha each is drawn with
    // the source's blend mode and opacity.
    void render(int32_t width, int32_t height) const;
};

// Reads one <composer> element into the record; when the next token is not <composer> the stream is put
// back and the record is left as it was.
std::istream& read_composer(std::istream& in, composer& record);
std::ostream& write_composer(std::ostream& out, const composer& record);

} // namespace vesk::show
