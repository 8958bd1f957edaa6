#include "vesk/media/watch_folder_parameters.h"

#include "vesk/media/media_xml.h"
#include "vesk/media/persistence_tags.h"

#include <istream>
#include <ostream>

namespace vesk::media {

std::string watch_folder_parameters::to_xml() const
{
    using media_xml::element;
    std::string text = "<" + std::string(persistence::wfp_tag) + ">\n";
    text += element("conflict_preference", std::to_string(conflict_preference));
    text += element("watch_frequency", std::to_string(watch_frequency));
    text += element("watch_pause", watch_pause ? "1" : "0");
    text += element("directory_selected", directory_selected ? "1" : "0");
    if (directory_selected)
        text += media_xml::text_element("watch_directory", watch_directory);
    text += element("selected_playlist", std::to_string(selected_playlist));
    text += "</" + std::string(persistence::wfp_tag) + ">\n";
    return text;
}

void watch_folder_parameters::write_xml(std::ostream& out) const
{
    out << to_xml();
}

bool watch_folder_parameters::read_xml(std::istream& in)
{
    using media_xml::field_result;
    using media_xml::read_scalar;
    watch_folder_parameters read(*this);
    std::string problem;
    auto field = [&](const std::string& tag) -> field_result {
        if (tag == "<conflict_preference>")
            return read_scalar(in, "conflict_preference", read.conflict_preference, problem);
        if (tag == "<watch_frequency>")
            return read_scalar(in, "watch_frequency", read.watch_frequency, problem);
        if (tag == "<selected_playlist>")
            return read_scalar(in, "selected_playlist", read.selected_playlist, problem);
        if (tag == "<watch_pause>")
            return read_scalar(in, "watch_pause", read.watch_pause, problem);
        if (tag == "<directory_selected>")
            return read_scalar(in, "directory_selected", read.directory_selected, problem);
        if (tag == "<watch_directory>") {
            if (!media_xml::read_text_block(in, "</watch_directory>", read.watch_directory)) {
                problem = "<watch_directory> is not closed by a line </watch_directory>";
                return field_result::damaged;
            }
            return field_result::read;
        }
        return field_result::unknown;
    };
    const std::string close = "</" + std::string(persistence::wfp_tag) + ">";
    if (!in || !media_xml::read_fields(in, {close}, field, problem))
        return media_xml::refuse(in, "the watch-folder settings", problem.empty() ? "the text has ended" : problem);
    *this = read;
    return true;
}

} // namespace vesk::media
