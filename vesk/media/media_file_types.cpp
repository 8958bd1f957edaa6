// The file-type tables of media records: extension → file type → category, dialog extensions and the
// convertible types. Each table is a function-local constant, built once even when the first calls race.
#include "vesk/core/string_utils.h"
#include "vesk/media/media_record.h"

#include <map>
#include <set>

namespace vesk::media {

namespace media_file_types_detail {

const std::map<std::string, int>& extension_table()
{
    static const std::map<std::string, int> table = {
        {".vci", media_file_type_vci},     {".mov", media_file_type_mov},  {".avi", media_file_type_avi},
        {".mp4", media_file_type_mp4},     {".m4v", media_file_type_m4v},  {".mpg", media_file_type_mpg},
        {".m2v", media_file_type_m2v},     {".mkv", media_file_type_mkv},  {".wmv", media_file_type_wmv},
        {".ts", media_file_type_ts},       {".exr", media_file_type_exr},  {".jpg", media_file_type_jpg},
        {".jpeg", media_file_type_jpg},    {".png", media_file_type_png},  {".tga", media_file_type_tga},
        {".tif", media_file_type_tif},     {".tiff", media_file_type_tif}, {".seq", media_file_type_seq},
        {".mp3", media_file_type_mp3},     {".m4a", media_file_type_m4a},  {".aiff", media_file_type_aiff},
        {".aif", media_file_type_aiff},    {".wav", media_file_type_wav},  {".obj", media_file_type_obj},
        {".fbx", media_file_type_fbx},     {".xsi", media_file_type_xsi},  {".idx", media_file_type_idx},
        {".3ds", media_file_type_3ds},     {".xml", media_file_type_xml},  {".dxf", media_file_type_dxf},
        {".blend", media_file_type_blend}, {".apk", media_file_type_apk},  {".dfxdll", media_file_type_dfxdll},
        {".cube", media_file_type_cube},
    };
    return table;
}

const std::map<int, std::string>& filter_table()
{
    static const std::map<int, std::string> table = [] {
        std::map<int, std::string> filters;
        // The first extension of each type in the table's order; the exceptions are set after.
        static const char* const first_extensions[] = {
            ".vci", ".mov", ".avi", ".mp4", ".m4v", ".mpg", ".m2v",   ".mkv",  ".wmv",    ".ts",
            ".exr", ".jpg", ".png", ".tga", ".seq", ".mp3", ".m4a",   ".aiff", ".wav",    ".obj",
            ".fbx", ".xsi", ".idx", ".3ds", ".xml", ".dxf", ".blend", ".apk",  ".dfxdll", ".cube"};
        for (const char* extension : first_extensions)
            filters[extension_table().at(extension)] = extension;
        filters[media_file_type_tif] = ".tiff";
        filters[media_file_type_aci] = ".aci";
        return filters;
    }();
    return table;
}

// The extension of the argument: itself when it starts with a dot, else the text from a file name's last dot.
std::string extension_of(const std::string& extension_or_name)
{
    if (!extension_or_name.empty() && extension_or_name.front() == '.')
        return extension_or_name;
    const size_t separator = extension_or_name.find_last_of("/\\");
    const size_t dot = extension_or_name.rfind('.');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return "";
    return extension_or_name.substr(dot);
}

} // namespace media_file_types_detail

int media::get_file_type(const std::string& extension_or_name)
{
    const std::string extension = string_utils::to_lower(media_file_types_detail::extension_of(extension_or_name));
    const auto& table = media_file_types_detail::extension_table();
    const auto found = table.find(extension);
    return found == table.end() ? media_file_type_unknown : found->second;
}

std::string media::get_file_filter(int file_type)
{
    const auto& table = media_file_types_detail::filter_table();
    const auto found = table.find(file_type);
    return found == table.end() ? std::string() : found->second;
}

int media::get_category_of_file_type(int file_type)
{
    if (file_type >= media_file_type_vci && file_type <= media_file_type_ts && file_type != 2)
        return media_category_video;
    if (file_type >= media_file_type_exr && file_type <= media_file_type_tif)
        return media_category_image;
    if (file_type == media_file_type_seq)
        return media_category_image_sequence;
    if (file_type >= media_file_type_aci && file_type <= media_file_type_wav)
        return media_category_audio;
    if (file_type >= media_file_type_obj && file_type <= media_file_type_blend)
        return media_category_3d_object;
    if (file_type == media_file_type_apk)
        return media_category_apk;
    if (file_type == media_file_type_dfxdll || file_type == media_file_type_cube)
        return media_category_plugin;
    return media_category_unknown;
}

int media::get_category_of_file_type(const std::string& extension_or_name)
{
    return get_category_of_file_type(get_file_type(extension_or_name));
}

bool media::is_convertible_file_type(const std::string& extension_or_name)
{
    const int type = get_file_type(extension_or_name);
    return (type >= media_file_type_mov && type <= media_file_type_ts) ||
           (type >= media_file_type_exr && type <= media_file_type_tif) || type == media_file_type_seq ||
           (type >= media_file_type_mp3 && type <= media_file_type_wav);
}

int media::get_media_type() const
{
    const std::string extension =
        has_property(media_property_extension) ? get_extension() : media_file_types_detail::extension_of(get_name());
    const int category = get_category_of_file_type(get_file_type(extension));
    if (category != media_category_video)
        return category;
    if (get_audio() > 0 && get_video() == 0)
        return media_category_audio;
    if (has_property(media_property_duration) && get_duration().total_frames() <= 1)
        return media_category_image;
    return category;
}

} // namespace vesk::media
