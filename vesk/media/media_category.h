#pragma once

#include <cstdint>

namespace vesk::media {

// What kind of file a media is: the category of its file type (media_file_type.h), corrected by its
// stream counts (media::get_media_type). Keys of the preferences' preferred import folders: never
// renumber them. 6 is not produced.
enum media_category : int32_t {
    media_category_unknown = -1,
    media_category_image = 1,
    media_category_video = 2,
    media_category_audio = 3,
    media_category_image_sequence = 4,
    media_category_3d_object = 5,
    media_category_plugin = 7, // effect plug-ins (".dfxdll") and colour look-up tables (".cube")
    media_category_apk = 8,    // Android packages
};

} // namespace vesk::media
