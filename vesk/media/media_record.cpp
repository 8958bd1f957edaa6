#include "vesk/media/media_record.h"

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/media/media_xml.h"
#include "vesk/system/file_structure.h"
#include "vesk/system/system_tools.h"

#include <array>
#include <ostream>
#include <sstream>

namespace vesk::media {

namespace media_record_detail {

std::shared_ptr<property_base> make_default_property(int property_id)
{
    switch (property_id) {
    case media_property_name:
    case media_property_extension: return std::make_shared<property<std::string>>();
    case media_property_directory:
    case media_property_audio:
    case media_property_video:
    case media_property_vertices:
    case media_property_polygons: return std::make_shared<property<uint32_t>>();
    case media_property_size: return std::make_shared<property<uint64_t>>();
    case media_property_creation_date:
    case media_property_modification_date: return std::make_shared<property<timing::date_time>>();
    case media_property_resolution:
    case media_property_native_resolution: return std::make_shared<property<math::vector<2, int>>>();
    case media_property_duration: return std::make_shared<property<timing::time>>();
    case media_property_codec: return std::make_shared<property<video_codec>>();
    case media_property_pixel_format: return std::make_shared<property<pixel_format>>();
    case media_property_fps: return std::make_shared<property<double>>();
    case media_property_network:
    case media_property_preferred: return std::make_shared<property<bool>>();
    case media_property_primaries: return std::make_shared<property<color::primaries>>();
    default: return nullptr;
    }
}

constexpr std::array<const char*, media_property_count> property_labels = {
    "Name",       "Directory", "Extension", "Size",     "Creation Date", "Modification Date",
    "Resolution", "",          "Duration",  "Codec",    "Encoding",      "FPS",
    "Audio",      "V",         "Net",       "Vertices", "Polygons",      "Primaries",
    "Pref"};

} // namespace media_record_detail

media::media(const media& other)
{
    for (const auto& [id, held] : other.properties_)
        properties_.emplace(id, held->clone());
}

media& media::operator=(const media& other)
{
    if (this != &other) {
        media copy(other);
        properties_.swap(copy.properties_);
    }
    return *this;
}

bool media::operator==(const media& other) const
{
    if (properties_.size() != other.properties_.size())
        return false;
    for (auto a = properties_.begin(), b = other.properties_.begin(); a != properties_.end(); ++a, ++b)
        if (a->first != b->first || !a->second->equals(*b->second))
            return false;
    return true;
}

void media::create_property(int property_id)
{
    auto created = media_record_detail::make_default_property(property_id);
    if (created)
        properties_[property_id] = std::move(created);
}

bool media::has_property(int property_id) const
{
    return properties_.count(property_id) != 0;
}

std::vector<int> media::get_property_ids() const
{
    std::vector<int> ids;
    ids.reserve(properties_.size());
    for (const auto& entry : properties_)
        ids.push_back(entry.first);
    return ids;
}

const property_base* media::find_property(int property_id) const
{
    const auto found = properties_.find(property_id);
    return found == properties_.end() ? nullptr : found->second.get();
}

std::string media::get_file_path() const
{
    std::string directory = directory_manager::instance()->get_directory(get_directory_id());
    const std::string name = get_name();
    while (!directory.empty() && (directory.back() == '/' || directory.back() == '\\'))
        directory.pop_back();
    if (directory.empty())
        return name;
    return directory + "/" + name;
}

bool media::set_file_properties(uint32_t directory_id, const std::string& name)
{
    media filled(*this);
    filled.set_directory_id(directory_id);
    filled.set_name(name);
    const std::string path = filled.get_file_path();
    system::file_structure node;
    if (name.empty() || !system::system_tools::get_file_info(path, node) || node.is_folder) {
        log_error << log_module("media") << "Cannot read the file \"" << path
                  << "\" to describe it in the media library: check that it exists and can be read." << log_end();
        return false;
    }
    filled.set_extension(vesk::get_extension(name));
    filled.set_size(node.size);
    filled.set_creation_date(system::system_tools::file_time_to_date_time(node.creation_time));
    filled.set_modification_date(system::system_tools::file_time_to_date_time(node.last_write_time));
    properties_.swap(filled.properties_);
    return true;
}

bool media::less(const media& other, int property_id) const
{
    const property_base* theirs = other.find_property(property_id);
    if (theirs == nullptr)
        return false;
    const property_base* mine = find_property(property_id);
    if (mine == nullptr)
        return true;
    return mine->less(*theirs);
}

bool media::get_video_info(media_video_info& info) const
{
    if (!has_property(media_property_resolution) || !has_property(media_property_duration) ||
        !has_property(media_property_pixel_format) || !has_property(media_property_fps))
        return false;
    info.format = get_pixel_format();
    info.resolution = get_resolution();
    info.duration_us = get_duration().microseconds();
    info.fps = get_fps();
    return true;
}

std::string media::get_property_label(int property_id)
{
    if (property_id < 0 || property_id >= media_property_count)
        return "";
    return media_record_detail::property_labels[static_cast<size_t>(property_id)];
}

int media::get_property_id(const std::string& label)
{
    // Built once; a function-local static is initialised safely when the first calls race.
    static const std::map<std::string, int> ids = [] {
        std::map<std::string, int> table;
        for (int id = 0; id < media_property_count; ++id) {
            const std::string text = get_property_label(id);
            if (!text.empty())
                table.emplace(text, id);
        }
        return table;
    }();
    const auto found = ids.find(label);
    return found == ids.end() ? -1 : found->second;
}

void media::write_xml(std::ostream& out) const
{
    out << to_xml();
}

std::string media::to_xml() const
{
    std::string text = "<media>\n";
    for (const auto& [id, held] : properties_) {
        text += "<property>\n";
        text += media_xml::element("type", std::to_string(id));
        text += media_xml::text_element("value", held->to_string());
        text += "\n</property>\n";
    }
    text += "\n</media>\n";
    return text;
}

bool media::read_xml(std::istream& in)
{
    std::string token;
    if (!media_xml::probe_open_tag(in, {"<media>"}, token))
        return false;

    media read(*this);
    int current_id = 0;
    auto refuse = [&in](const std::string& why) { return media_xml::refuse(in, "a media record", why); };
    for (;;) {
        if (!media_xml::read_token(in, token))
            return refuse("the text ends before </media>");
        if (token == "</media>")
            break;
        if (token != "<property>")
            continue;
        for (;;) {
            if (!media_xml::read_token(in, token))
                return refuse("a <property> element is not closed by </property>");
            if (token == "</property>")
                break;
            if (token == "<type>") {
                int64_t id = 0;
                if (!media_xml::read_number(in, id))
                    return refuse("a <type> element does not hold a property id");
                if (!media_xml::read_close_tag(in, "type", token))
                    return refuse("expected </type> after the property id, found \"" + media_xml::excerpt(token) +
                                  "\"");
                current_id = id < 0 || id >= media_property_count ? -1 : static_cast<int>(id);
                read.create_property(current_id);
            } else if (token == "<value>") {
                std::string text;
                if (!media_xml::read_text_block(in, "</value>", text))
                    return refuse("a <value> element is not closed by a line </value>");
                auto held = read.properties_.find(current_id);
                if (held != read.properties_.end())
                    held->second->from_string(text);
            }
        }
    }
    properties_.swap(read.properties_);
    return true;
}

std::string get_frame_rate_name(int frame_rate_milli_fps)
{
    switch (frame_rate_milli_fps) {
    case 23976: return "23.976";
    case 24000: return "24";
    case 25000: return "25";
    case 29970: return "29.97";
    case 30000: return "30";
    case 50000: return "50";
    case 59940: return "59.94";
    case 60000: return "60";
    case 120000: return "120";
    default: return "Invalid";
    }
}

} // namespace vesk::media
