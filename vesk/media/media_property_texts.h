#pragma once

// The texts the media manager shows for a media record's properties (its columns, tool tips and lists).
// The codec and pixel-format names are those of the decoder interface (media_file_decoder.h).

#include "vesk/media/media_record.h"

#include <cstdint>
#include <string>

namespace vesk::media {

// The column label of a property id ("Name", "Directory", ..., "Pref"); empty for id 7 and ids outside
// 0..18.
std::string get_property_label(int id);

// The text of one property of a media record: "-" when the record holds no value for the id, empty for
// an id outside 0..18.
std::string get_property_text(const media& m, int id);

// The display name of a codec id (media property 9): "Uncompressed", "H264", ..., "Unknown".
std::string codec_name(int codec);

// A byte count as the "Size" column shows it: one decimal with " KB", " MB", " GB" or " TB".
std::string size_text(uint64_t bytes);

} // namespace vesk::media
