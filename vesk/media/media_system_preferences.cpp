#include "vesk/media/media_system_preferences.h"

#include "vesk/core/string_utils.h"
#include "vesk/media/media_xml.h"
#include "vesk/media/persistence_tags.h"

#include <istream>
#include <ostream>

namespace vesk::media {

namespace preferences_detail {

std::string open_tag(const char* tag)
{
    return "<" + std::string(tag) + ">";
}

// A name is one line of the list; a carriage return at its end would be read as part of the line end.
bool is_storable_name(const std::string& name)
{
    return !name.empty() && name.find('\n') == std::string::npos && name.back() != '\r';
}

} // namespace preferences_detail

int32_t media_system_preferences::get_prefered_import_directory(int32_t category) const
{
    const auto found = prefered_import_directory.find(category);
    return found == prefered_import_directory.end() ? -1 : static_cast<int32_t>(found->second);
}

std::string media_system_preferences::to_xml() const
{
    using media_xml::element;
    namespace tags = persistence;
    auto flag = [](bool value) { return value ? "1" : "0"; };
    std::string text = preferences_detail::open_tag(tags::node_tag) + "\n";
    for (uint32_t directory : monitored_directory)
        text += element(tags::md_tag, std::to_string(directory));
    text += element(tags::ibd_tag, std::to_string(import_base_directory));
    for (const auto& [category, directory] : prefered_import_directory)
        text += element(tags::pid_tag, std::to_string(category) + " " + std::to_string(directory));
    text += element(tags::td_tag, std::to_string(tmp_directory));
    text += element(tags::ise_tag, flag(image_sequence_enabled));
    text += element(tags::plm_tag, flag(prefer_latest_media));
    text += element(tags::pm_tag, flag(preferred_media));
    text += element(tags::al3dm_tag, flag(auto_load_3d_models));
    text += element(tags::ac_tag, flag(auto_convert));
    text += element(tags::flc_tag, flag(force_legacy_conversion));
    text += element(tags::ad_tag, flag(auto_delete));
    text += element(tags::soi_tag, std::to_string(split_obj_id));
    text += element(tags::cp_tag, conversion_parameters.to_xml());
    text += element(tags::wfp_tag, watch_folder_parameters.to_xml());
    std::vector<const std::string*> names;
    for (const std::string& name : ip_addr_ex)
        if (preferences_detail::is_storable_name(name))
            names.push_back(&name);
    if (!names.empty()) {
        std::string list = std::to_string(names.size());
        for (const std::string* name : names) {
            list += '\n';
            list += string_utils::xml_escape(*name);
        }
        text += element(tags::ip_addr_ex_tag, list);
    }
    text += "</" + std::string(tags::node_tag) + ">\n";
    return text;
}

void media_system_preferences::write_xml(std::ostream& out) const
{
    out << to_xml();
}

bool media_system_preferences::read_xml(std::istream& in)
{
    using media_xml::field_result;
    using media_xml::read_scalar;
    namespace tags = persistence;
    using preferences_detail::open_tag;
    std::string token;
    if (!media_xml::probe_open_tag(in, {open_tag(tags::node_tag)}, token))
        return false;

    media_system_preferences read(*this);
    read.monitored_directory.clear();
    read.prefered_import_directory.clear();
    read.ip_addr_ex.clear();
    std::string problem;

    auto closing = [&](const char* tag) -> field_result {
        std::string close;
        if (media_xml::read_close_tag(in, tag, close))
            return field_result::read;
        problem = "Incorrect closing tag : " + media_xml::excerpt(close) + " (expected </" + tag + ">)";
        return field_result::damaged;
    };
    auto field = [&](const std::string& tag) -> field_result {
        if (tag == open_tag(tags::md_tag)) {
            uint32_t directory = 0;
            const field_result result = read_scalar(in, tags::md_tag, directory, problem);
            if (result == field_result::read)
                read.monitored_directory.push_back(directory);
            return result;
        }
        if (tag == open_tag(tags::ibd_tag))
            return read_scalar(in, tags::ibd_tag, read.import_base_directory, problem);
        if (tag == open_tag(tags::td_tag))
            return read_scalar(in, tags::td_tag, read.tmp_directory, problem);
        if (tag == open_tag(tags::pid_tag)) {
            int32_t category = 0;
            if (!media_xml::read_number(in, category)) {
                problem = "<prefered_import_directory> does not hold a media category";
                return field_result::damaged;
            }
            return read_scalar(in, tags::pid_tag, read.prefered_import_directory[category], problem);
        }
        if (tag == open_tag(tags::ise_tag))
            return read_scalar(in, tags::ise_tag, read.image_sequence_enabled, problem);
        if (tag == open_tag(tags::plm_tag))
            return read_scalar(in, tags::plm_tag, read.prefer_latest_media, problem);
        if (tag == open_tag(tags::pm_tag))
            return read_scalar(in, tags::pm_tag, read.preferred_media, problem);
        if (tag == open_tag(tags::al3dm_tag))
            return read_scalar(in, tags::al3dm_tag, read.auto_load_3d_models, problem);
        if (tag == open_tag(tags::nal3dm_tag)) {
            int32_t value = 0;
            const field_result result = read_scalar(in, tags::nal3dm_tag, value, problem);
            if (result == field_result::read)
                read.auto_load_3d_models = value == 0;
            return result;
        }
        if (tag == open_tag(tags::ac_tag))
            return read_scalar(in, tags::ac_tag, read.auto_convert, problem);
        if (tag == open_tag(tags::flc_tag))
            return read_scalar(in, tags::flc_tag, read.force_legacy_conversion, problem);
        if (tag == open_tag(tags::mpc_tag))
            return read_scalar(in, tags::mpc_tag, read.mp4_pre_convert, problem);
        if (tag == open_tag(tags::ad_tag))
            return read_scalar(in, tags::ad_tag, read.auto_delete, problem);
        if (tag == open_tag(tags::soi_tag))
            return read_scalar(in, tags::soi_tag, read.split_obj_id, problem);
        if (tag == open_tag(tags::cp_tag)) {
            if (!read.conversion_parameters.read_xml(in) && in.fail()) {
                problem = "the conversion parameters are damaged";
                return field_result::damaged;
            }
            return closing(tags::cp_tag);
        }
        if (tag == open_tag(tags::wfp_tag)) {
            if (!read.watch_folder_parameters.read_xml(in)) {
                problem = "the watch-folder settings are damaged";
                return field_result::damaged;
            }
            return closing(tags::wfp_tag);
        }
        if (tag == open_tag(tags::ip_addr_ex_tag)) {
            uint64_t count = 0;
            if (!media_xml::read_number(in, count) || count > max_addresses) {
                problem = "<ip_addr_ex> does not hold a count of names up to " + std::to_string(max_addresses);
                return field_result::damaged;
            }
            const std::string close = "</" + std::string(tags::ip_addr_ex_tag) + ">";
            std::string line;
            for (uint64_t i = 0; i < count;) {
                if (!string_utils::read_text_line(in, line)) {
                    problem = "<ip_addr_ex> announces " + std::to_string(count) + " names but the text ends first";
                    return field_result::damaged;
                }
                if (line.empty())
                    continue;
                if (line == close) {
                    problem =
                        "<ip_addr_ex> announces " + std::to_string(count) + " names but holds " + std::to_string(i);
                    return field_result::damaged;
                }
                read.ip_addr_ex.push_back(string_utils::xml_unescape(line));
                ++i;
            }
            return closing(tags::ip_addr_ex_tag);
        }
        return field_result::unknown;
    };
    const std::string close = "</" + std::string(tags::node_tag) + ">";
    if (!media_xml::read_fields(in, {close}, field, problem))
        return media_xml::refuse(in, "the media system preferences", problem);
    *this = read;
    return true;
}

} // namespace vesk::media
