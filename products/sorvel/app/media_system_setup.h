#pragma once

// What the product gives the media library once at construction: the named filters of the media manager (in
// their order, with the columns each shows), the icons of the media types and the default preferences.
//
// The filters are built here from two questions the product answers: whether the show uses a media name and
// whether the scene graph does. A media passes "Used" when the show uses its name or the name of its current
// version, or the scene graph uses its name; "Unused" is the negation.
//
// Threads: the filters run on whichever thread the library evaluates them (they read the library under its own
// lock and call the two questions); everything else on the main thread.

#include "vesk/media/media_library.h"
#include "vesk/media/media_system_preferences.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sorvel {

// One filter of the media manager: its name, which media pass, the property columns it switches on.
struct media_filter_entry {
    std::string name;
    vesk::media::media_library::media_filter test;
    std::vector<int32_t> columns;
};

// Whether a component uses a media of that name; empty: it does not exist yet, nothing is used.
using media_use_query = std::function<bool(const std::string& name)>;

// The filter that is the current one after the set-up.
inline constexpr const char* default_media_filter = "All Playback Media";

// The eleven filters in their order. The library is read by "Used" (the media's current version).
std::vector<media_filter_entry> make_media_filters(const vesk::media::media_library& library, media_use_query show_uses,
                                                   media_use_query scene_uses);

// "Unused": the negation of a copy of "Used". An empty "Used" cannot tell a used media from an unused one, so
// no media passes (rather than every media, which would offer used media for deletion); said once in the log.
vesk::media::media_library::media_filter make_unused_filter(vesk::media::media_library::media_filter used);

// The icon file of each media type (-1 unknown, 1 to 7), in media-type order, in the skins folder.
struct media_icon_file {
    int32_t media_type;
    const char* file;
};
inline constexpr std::array<media_icon_file, 8> media_icon_files = {{{-1, "not_valid.png"},
                                                                     {1, "image.png"},
                                                                     {2, "movie.png"},
                                                                     {3, "audio.png"},
                                                                     {4, "movie.png"},
                                                                     {5, "3d.png"},
                                                                     {6, "fx.png"},
                                                                     {7, "plugin.png"}}};
inline constexpr int32_t media_icon_size = 64;

// The preferences the product writes after construction and after every load: monitored folders 7, 9, 10, 16;
// import base folder 5; per media type 1 to 4 folder 7, 5 folder 9, 7 folder 10; scratch folder 11.
void apply_default_media_preferences(vesk::media::media_system_preferences& preferences);

} // namespace sorvel
