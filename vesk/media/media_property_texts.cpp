#include "vesk/media/media_property_texts.h"

#include "vesk/color/primaries.h"
#include "vesk/core/directory_manager.h"
#include "vesk/media/media_file_decoder.h"
#include "vesk/media/media_property_id.h"

#include <array>
#include <cstdio>
#include <sstream>

namespace vesk::media {

std::string get_property_label(int id)
{
    static const std::array<const char*, media_property_count> labels = {
        "Name",       "Directory", "Extension", "Size",     "Creation Date", "Modification Date",
        "Resolution", "",          "Duration",  "Codec",    "Encoding",      "FPS",
        "Audio",      "V",         "Net",       "Vertices", "Polygons",      "Primaries",
        "Pref"};
    if (id < 0 || id >= media_property_count)
        return {};
    return labels[static_cast<size_t>(id)];
}

std::string codec_name(int codec)
{
    switch (codec) {
    case 1:
    case 6: return "Uncompressed";
    case 2: return "H264";
    case 3: return "H264 Alpha";
    case 7: return "Animation";
    case 8: return "VC4";
    case 9: return "Apple Pro-Res";
    case 10: return "MP4";
    case 11: return "Cineform";
    default: return "Unknown";
    }
}

std::string size_text(uint64_t bytes)
{
    static const char* const units[] = {" KB", " MB", " GB", " TB"};
    double x = static_cast<double>(bytes) / 1024.0;
    int divisions = 0;
    while (x > 1024.0 && divisions < 3) {
        x /= 1024.0;
        ++divisions;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%.1f%s", x, units[divisions]);
    return text;
}

namespace {

std::string resolution_text(const math::vector<2, int>& size)
{
    return std::to_string(size[0]) + "x" + std::to_string(size[1]);
}

} // namespace

std::string get_property_text(const media& m, int id)
{
    if (id < 0 || id >= media_property_count)
        return {};
    if (!m.has_property(id))
        return "-";
    switch (id) {
    case media_property_name:
    case media_property_extension: return m.get_string_property(id);
    case media_property_directory: return directory_manager::instance()->get_directory(m.get_uint_property(id));
    case media_property_size: return size_text(m.get_uint64_property(id));
    case media_property_creation_date:
    case media_property_modification_date: return m.get_date_property(id).time_to_string_12h();
    case media_property_resolution:
    case media_property_native_resolution: return resolution_text(m.get_vector_property(id));
    case media_property_duration: return m.get_time_property(id).to_string();
    case media_property_codec: return codec_name(static_cast<int>(m.get_codec_property(id)));
    case media_property_pixel_format: return pixel_format_name(static_cast<int32_t>(m.get_pixel_format_property(id)));
    case media_property_fps: {
        std::ostringstream text;
        text << m.get_double_property(id);
        return text.str();
    }
    case media_property_audio:
    case media_property_video:
    case media_property_vertices:
    case media_property_polygons: return std::to_string(m.get_uint_property(id));
    case media_property_network:
    case media_property_preferred: return m.get_bool_property(id) ? "1" : "0";
    case media_property_primaries: return color::primaries_to_string(m.get_primaries_property(id));
    default: return {};
    }
}

} // namespace vesk::media
