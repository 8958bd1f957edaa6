#pragma once

// The media settings the whole media system shares: folders (directory-manager ids), import and conversion
// switches, media versioning, the watch folder, peers left out of the media task group, the default
// conversion parameters and the splitting object. The media system owns one under its mutex; everybody
// else works on copies (a plain value, copied deeply).
//
// XML block (write_xml), tags of persistence_tags.h, each scalar "<tag>\nvalue\n</tag>\n":
//   "<media_system_preferences>\n"
//   one monitored_directory per entry; import_base_directory; one prefered_import_directory per entry in
//   ascending category ("category directory"); tmp_directory (directory ids unsigned: none is 4294967295);
//   image_sequence_enabled, prefer_latest_media, preferred_media, auto_load_3d_models, auto_convert,
//   force_legacy_conversion, auto_delete (0 or 1); split_obj_id;
//   "<conversion_parameters>\n" conversion_params "\n</conversion_parameters>\n"
//   "<watch_folder_parameters>\n" watch-folder block "\n</watch_folder_parameters>\n" (nested, same name)
//   only when ip_addr_ex is not empty: "<ip_addr_ex>\n" count { "\n" name } "\n</ip_addr_ex>\n"
//   "</media_system_preferences>\n"
// Names are written escaped, one per line; empty names and names holding a line break are not written
// (they could not be read back, and no peer has such a name).
//
// read_xml (conventions of media_xml.h): absent block → false, stream put back. Otherwise the lists
// (monitored_directory, prefered_import_directory, ip_addr_ex) start empty and every other member keeps
// its value unless an element sets it; booleans are integers, true when greater than 0; the older
// no_auto_load_3d_models sets auto_load_3d_models to (value == 0); mp4_pre_convert is read, never written.
// A damaged block (a closing tag that does not match, a value that does not convert, an ip_addr_ex count
// above max_addresses or above the names that follow, a damaged inner block, no closing tag) is logged and
// refused as a whole: the record is unchanged and the stream failed.
//
// Threads: a plain value; the media system guards its own instance.

#include "vesk/media/conversion_params.h"
#include "vesk/media/watch_folder_parameters.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace vesk::media {

struct media_system_preferences {
    // More excluded peers than this cannot be a real installation: a larger count is a damaged text.
    static constexpr uint64_t max_addresses = 65536;
    static constexpr uint32_t no_directory = 0xFFFFFFFFu;

    std::vector<uint32_t> monitored_directory;             // folders a library refresh scans
    uint32_t import_base_directory = no_directory;         // base folder of imports
    std::map<int32_t, uint32_t> prefered_import_directory; // media category → folder of its imports
    uint32_t tmp_directory = no_directory;                 // where tasks make their scratch folders
    std::vector<std::string> ip_addr_ex;                   // peers the user left out of the task group
    std::vector<std::string> ip_addr_ex_system;            // peers in Corvax mode; refreshed, never stored
    bool image_sequence_enabled = true;                    // "Enable Image Sequence"
    bool preferred_media = false;                          // "Enable Preferred Version": versioning on
    bool prefer_latest_media = false;                      // "Prefer Latest Version"
    bool auto_load_3d_models = true;                       // "Refresh model library after import"
    bool auto_convert = true;                              // "Auto Convert After Import"
    bool auto_delete = false;                              // "Delete Original Media After Conversion"
    bool mp4_pre_convert = false;                          // set by the media commands; read, not written
    bool force_legacy_conversion = false;                  // "Use Legacy Converter"
    vesk::media::watch_folder_parameters watch_folder_parameters;
    vesk::media::conversion_params conversion_parameters;
    int32_t split_obj_id = -1; // splitting object; -1 none

    bool operator==(const media_system_preferences&) const = default;

    // The folder id of a media category's imports; -1 when the map has none.
    int32_t get_prefered_import_directory(int32_t category) const;

    void write_xml(std::ostream& out) const;
    std::string to_xml() const;
    bool read_xml(std::istream& in);
};

} // namespace vesk::media
