#pragma once

#include <cstdint>

namespace vesk::media {

// File type ids of the extensions the media library knows (media::get_file_type). Ids 2, 12, 18, 20,
// 26, 35 and 37 are not used. Dialog filters are built by walking a range of ids: never renumber them.
enum media_file_type : int32_t {
    media_file_type_unknown = -1,
    media_file_type_vci = 1, // the system's own clip format
    media_file_type_mov = 3,
    media_file_type_avi = 4,
    media_file_type_mp4 = 5,
    media_file_type_m4v = 6,
    media_file_type_mpg = 7,
    media_file_type_m2v = 8,
    media_file_type_mkv = 9,
    media_file_type_wmv = 10,
    media_file_type_ts = 11,
    media_file_type_exr = 13,
    media_file_type_jpg = 14, // ".jpg", ".jpeg"
    media_file_type_png = 15,
    media_file_type_tga = 16,
    media_file_type_tif = 17, // ".tif", ".tiff"
    media_file_type_seq = 19, // image-sequence descriptor
    media_file_type_aci = 21, // audio clips: no extension maps to it, dialogs list ".aci"
    media_file_type_mp3 = 22,
    media_file_type_m4a = 23,
    media_file_type_aiff = 24, // ".aiff", ".aif"
    media_file_type_wav = 25,
    media_file_type_obj = 27,
    media_file_type_fbx = 28,
    media_file_type_xsi = 29,
    media_file_type_idx = 30,
    media_file_type_3ds = 31,
    media_file_type_xml = 32,
    media_file_type_dxf = 33,
    media_file_type_blend = 34,
    media_file_type_apk = 36,
    media_file_type_dfxdll = 38,
    media_file_type_cube = 39,
};

} // namespace vesk::media
