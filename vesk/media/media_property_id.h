#pragma once

#include <cstdint>

namespace vesk::media {

// The property ids of a media record, with the value type each holds. Stored in project files (the
// "<type>" element of a media property): never renumber them.
enum media_property_id : int32_t {
    media_property_name = 0,              // std::string: the file name with its extension, as found on disk
    media_property_directory = 1,         // uint32_t: directory-manager id of the folder holding the file
    media_property_extension = 2,         // std::string: from the name's last "." on, dot included
    media_property_size = 3,              // uint64_t: file size in bytes
    media_property_creation_date = 4,     // timing::date_time: local time
    media_property_modification_date = 5, // timing::date_time: local time
    media_property_resolution = 6,        // math::vector<2, int>: width and height
    media_property_native_resolution = 7, // math::vector<2, int>: the media's own size, to give a clip back
    media_property_duration = 8,          // timing::time
    media_property_codec = 9,             // video_codec
    media_property_pixel_format = 10,     // pixel_format
    media_property_fps = 11,              // double: frames per second
    media_property_audio = 12,            // uint32_t: audio streams (non-zero: the file carries audio)
    media_property_video = 13,            // uint32_t: video streams
    media_property_network = 14,          // bool: kept on every server of the network
    media_property_vertices = 15,         // uint32_t: vertex count of a 3D model
    media_property_polygons = 16,         // uint32_t: polygon count of a 3D model
    media_property_primaries = 17,        // color::primaries
    media_property_preferred = 18,        // bool: the "Pref" column (arrives only through the XML form)
    media_property_count = 19,
};

} // namespace vesk::media
