#pragma once

// media: what the media library knows about one file, as typed properties under the ids of
// media_property_id.h (at most one per id, iterated in ascending id order).
//
// A record holds only the ids that were set (by a setter, create_property or the XML reader); an absent id
// reads as its type's default (0, empty text, (0, 0), zero time, all-zero date, false). Every getter
// returns a value, never a reference to shared state. Copies are deep: two records never share a property.
//
// Index
//   properties ........ create_property, has_property, get_property_ids, find_property, clear
//   typed access ...... get_property<T>, set_property<T> and the getters and setters by id and by name
//   files ............. get_file_path, set_file_properties (ids 0 to 5 from the file system)
//   file types ........ get_file_type, get_file_filter, get_category_of_file_type, get_media_type,
//                       is_convertible_file_type (the tables of media_file_type.h and media_category.h)
//   ordering .......... less (media_property_less.h sorts by one property)
//   labels ............ get_property_label, get_property_id; get_frame_rate_name (free function)
//   XML ............... write_xml, read_xml
//
// XML form (write_xml), properties in ascending id:
//   "<media>\n" { "<property>\n<type>\n" id "\n</type>\n<value>\n" text "\n</value>\n\n</property>\n" } "\n</media>\n"
// "type" carries the property id; the value type follows from the id. The value text is the property's
// to_string with "&", "<", ">" escaped, so a name holding "<" or a line "</value>" reads back unchanged (the
// reader also takes older text written without entities). read_xml follows the convention of media_xml.h:
// absent element → false, stream put back; damaged element (a "<type>" that is not a number or not closed,
// a value or property never closed, no "</media>") → logged, false, record unchanged, stream failed.
// A property element restarts its id from the default; ids outside 0 to 18 are ignored; a value that does
// not parse reads as the type's default. Properties the element does not mention are kept.
//
// Threads: no lock. A record is a value owned by one thread; the library guards the ones it keeps.

#include "vesk/media/media_category.h"
#include "vesk/media/media_file_type.h"
#include "vesk/media/media_property_id.h"
#include "vesk/media/media_video_info.h"
#include "vesk/media/property.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::media {

class media {
public:
    media() = default;
    media(const media& other);
    media& operator=(const media& other);
    media(media&&) noexcept = default;
    media& operator=(media&&) noexcept = default;
    ~media() = default;

    // Same ids with equal values of the same types.
    bool operator==(const media& other) const;
    bool operator!=(const media& other) const { return !(*this == other); }

    // --- Properties -------------------------------------------------------------------------------------
    // A property of the id's value type holding its default, replacing any property under the id. Ids
    // outside 0 to 18 are ignored.
    void create_property(int property_id);
    bool has_property(int property_id) const;
    std::vector<int> get_property_ids() const;
    // The property under the id, or null. Read-only: values change through the setters.
    const property_base* find_property(int property_id) const;
    bool empty() const { return properties_.empty(); }
    void clear() { properties_.clear(); }

    // The value under the id; T's default when absent, and the reported default when the property holds
    // another type (see property.h).
    template <class T>
    T get_property(int property_id) const
    {
        const property_base* held = find_property(property_id);
        return held != nullptr ? held->get<T>() : T{};
    }
    // Creates the id's property when absent, then stores the value; a value of the wrong type for the id is
    // reported and changes nothing (the property stays, with its default when it was just created).
    // Returns whether the value was stored.
    template <class T>
    bool set_property(int property_id, const T& value)
    {
        if (!has_property(property_id))
            create_property(property_id);
        auto found = properties_.find(property_id);
        return found != properties_.end() && found->second->set<T>(value);
    }

    // Typed getters by id.
    uint32_t get_uint_property(int id) const { return get_property<uint32_t>(id); }
    uint64_t get_uint64_property(int id) const { return get_property<uint64_t>(id); }
    double get_double_property(int id) const { return get_property<double>(id); }
    bool get_bool_property(int id) const { return get_property<bool>(id); }
    std::string get_string_property(int id) const { return get_property<std::string>(id); }
    math::vector<2, int> get_vector_property(int id) const { return get_property<math::vector<2, int>>(id); }
    timing::date_time get_date_property(int id) const { return get_property<timing::date_time>(id); }
    timing::time get_time_property(int id) const { return get_property<timing::time>(id); }
    pixel_format get_pixel_format_property(int id) const { return get_property<pixel_format>(id); }
    video_codec get_codec_property(int id) const { return get_property<video_codec>(id); }
    color::primaries get_primaries_property(int id) const { return get_property<color::primaries>(id); }

    // Getters by name.
    std::string get_name() const { return get_string_property(media_property_name); }
    uint32_t get_directory_id() const { return get_uint_property(media_property_directory); }
    std::string get_extension() const { return get_string_property(media_property_extension); }
    uint64_t get_size() const { return get_uint64_property(media_property_size); }
    timing::date_time get_creation_date() const { return get_date_property(media_property_creation_date); }
    timing::date_time get_modification_date() const { return get_date_property(media_property_modification_date); }
    math::vector<2, int> get_resolution() const { return get_vector_property(media_property_resolution); }
    math::vector<2, int> get_original_resolution() const
    {
        return get_vector_property(media_property_native_resolution);
    }
    timing::time get_duration() const { return get_time_property(media_property_duration); }
    video_codec get_codec() const { return get_codec_property(media_property_codec); }
    pixel_format get_pixel_format() const { return get_pixel_format_property(media_property_pixel_format); }
    double get_fps() const { return get_double_property(media_property_fps); }
    uint32_t get_audio() const { return get_uint_property(media_property_audio); }
    uint32_t get_video() const { return get_uint_property(media_property_video); }
    bool is_network_persistent() const { return get_bool_property(media_property_network); }

    // Setters by name (each creates its property when absent).
    void set_name(const std::string& name) { set_property(media_property_name, name); }
    void set_directory_id(uint32_t directory_id) { set_property(media_property_directory, directory_id); }
    void set_extension(const std::string& extension) { set_property(media_property_extension, extension); }
    void set_size(uint64_t bytes) { set_property(media_property_size, bytes); }
    void set_creation_date(const timing::date_time& date) { set_property(media_property_creation_date, date); }
    void set_modification_date(const timing::date_time& date) { set_property(media_property_modification_date, date); }
    void set_network_persistent(bool persistent) { set_property(media_property_network, persistent); }

    // --- Files ------------------------------------------------------------------------------------------
    // The folder registered under the directory id (id 0 when absent; an unregistered id gives no folder)
    // joined with the name by "/".
    std::string get_file_path() const;
    // Sets ids 0 to 5 from the file `name` in the folder registered under directory_id: name, directory id,
    // extension, size, creation and modification dates (local time). False, with the record unchanged and
    // an ERROR logged, when the file cannot be read.
    bool set_file_properties(uint32_t directory_id, const std::string& name);

    // --- File types (media_file_types.cpp) --------------------------------------------------------------
    // The file type of an extension (".MOV": case does not matter) or of a file name ("clip.mov": its
    // extension); media_file_type_unknown for anything else, a text without a dot included.
    static int get_file_type(const std::string& extension_or_name);
    // The extension that file dialogs list for a file type id (".tiff" for 17, ".aci" for 21); "" when unknown.
    static std::string get_file_filter(int file_type);
    static std::string get_file_type_extension(int file_type) { return get_file_filter(file_type); }
    // The category of a file type id, or of an extension or file name; media_category_unknown when unknown.
    static int get_category_of_file_type(int file_type);
    static int get_category_of_file_type(const std::string& extension_or_name);
    // Whether the conversion to the system's own clip format accepts the extension's file type.
    static bool is_convertible_file_type(const std::string& extension_or_name);
    // The category of the file type (the extension property, else the name's extension), corrected: a video
    // file with audio and no video stream is audio; a video of one frame or less (at the global frame rate)
    // is an image.
    int get_media_type() const;

    // --- Ordering ---------------------------------------------------------------------------------------
    // False when the other lacks the id; true when only this one lacks it; otherwise property_base::less.
    bool less(const media& other, int property_id) const;
    // The picture facts when the record holds ids 6, 8, 10 and 11 (true); otherwise false and info untouched.
    bool get_video_info(media_video_info& info) const;

    // --- Labels -----------------------------------------------------------------------------------------
    // The media manager's column label of an id ("Name", "Directory", ...); "" for 7 and unknown ids.
    static std::string get_property_label(int property_id);
    // The id whose label is exactly the text (case-sensitive); -1 when none.
    static int get_property_id(const std::string& label);

    // --- XML --------------------------------------------------------------------------------------------
    void write_xml(std::ostream& out) const;
    std::string to_xml() const;
    bool read_xml(std::istream& in);

private:
    std::map<int, std::shared_ptr<property_base>> properties_;
};

// The display name of a frame rate in frames per 1000 seconds: 23976 "23.976", 24000 "24", 25000 "25",
// 29970 "29.97", 30000 "30", 50000 "50", 59940 "59.94", 60000 "60", 120000 "120"; "Invalid" otherwise.
std::string get_frame_rate_name(int frame_rate_milli_fps);

} // namespace vesk::media
