#pragma once

// thumbnail_cache: the form of the "thumb.cache" file in which the media library keeps its thumbnails and
// the file dates of its medias from one run to the next (media_library::write_thumbnail_cache and
// read_thumbnail_cache open the file; this class writes and reads its records).
//
// File form: one record per media with a non-empty thumbnail, in ascending lower-case name, byte for byte
//   "<thumbnail>\n"
//   "<name>\n" name "\n</name>\n"                         the name escapes "&", "<", ">"
//   "<pic>\n" width " " height "\n255\n" pixels "\n</pic>\n"  width x height x 3 raw bytes (a PPM body)
//   "<creation_date>\n" date "\n</creation_date>\n"
//   "<date_modified>\n" date "\n</date_modified>\n"
//   "\n</thumbnail>\n"
// A date is the eight fields of timing::date_time (year, month, day of week, day, hour, minute, second,
// millisecond) separated by single blanks. Older files with raw names read the same (unless a name held
// an entity-like text).
//
// Reading trusts nothing in the file: a width or height above max_side or below 0, a pixel block larger
// than what is left of the file, a value that does not convert, a closing tag that does not match or a
// record cut off ends the reading with one logged ERROR; the records before it are kept. A record with a
// zero width or height carries no picture but still carries its dates.
//
// Threads: no state; a stream belongs to one thread.

#include "vesk/media/thumbnail.h"
#include "vesk/timing/clock/date_time.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace vesk::media {

struct thumbnail_record {
    std::string name;
    thumbnail picture;
    timing::date_time creation_date;
    timing::date_time modification_date;
};

class thumbnail_cache {
public:
    static constexpr int32_t max_side = 4096;
    static constexpr const char* file_name = "thumb.cache";

    // Appends one record to out.
    static void append_record(std::string& out, const std::string& name, const thumbnail& picture,
                              const timing::date_time& creation_date, const timing::date_time& modification_date);

    // Reads every record from the current position to the end, handing each sound one to on_record. False
    // when a damaged record stopped the reading (logged); true when the text ended cleanly.
    static bool read(std::istream& in, const std::function<void(thumbnail_record&)>& on_record);
};

} // namespace vesk::media
