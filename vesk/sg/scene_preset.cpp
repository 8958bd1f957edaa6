#include "vesk/sg/scene_preset.h"

#include "vesk/core/assert.h"
#include "vesk/core/string_utils.h"
#include "vesk/sg/animation_key_text.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace vesk::sg {

namespace {

// The <spd> tokens up to its closing tag, kept as one blank-separated text.
void preset_read_kept_element(std::istream& in, const std::string& closing_tag, std::string& kept)
{
    std::string text;
    std::string token;
    while (in >> token && token != closing_tag) {
        if (!text.empty())
            text += ' ';
        text += token;
    }
    const std::string expected = "closing tag " + closing_tag + " expected";
    if (VESK_ASSERT(token == closing_tag, expected.c_str()))
        kept = text;
}

void preset_read_blending(std::istream& in, blending::blending_parameters_data& bpd, const char* closing_tag)
{
    bpd.read_xml(in);
    key_text::check_close_tag(in, closing_tag);
}

// A name on the lines after its tag: the first non-empty line; the closing tag there gives "no name".
void preset_read_name_line(std::istream& in, std::string& name, const char* closing_tag)
{
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            break;
    }
    if (!in)
        return;
    if (line == closing_tag) {
        name = "no name";
        return;
    }
    // Older files wrote the name raw; decoding leaves text without entities as it was.
    name = string_utils::xml_unescape_line(line);
    key_text::check_close_tag(in, closing_tag);
}

} // namespace

// --- sg_animation_key_data ----------------------------------------------------------------------------------

std::ostream& sg_animation_key_data::write_xml(std::ostream& out) const
{
    out << "<sakd>\n";
    out << "<sg_id>\n" << sg_id << "\n</sg_id>\n";
    out << "<primitive_animation_key_id>\n" << primitive_animation_key_id << "\n</primitive_animation_key_id>\n";
    out << "<fix_preset_id>\n" << fix_preset_id << "\n</fix_preset_id>\n";
    out << "<bpd>\n";
    bpd.write_xml(out);
    out << "\n</bpd>\n";
    out << "<spd>\n" << spd << "\n</spd>\n";
    out << "</sakd>\n";
    return out;
}

std::istream& sg_animation_key_data::read_xml(std::istream& in)
{
    if (!key_text::open_element(in, "<sakd>"))
        return in;
    std::string token;
    while (in >> token && token != "</sakd>") {
        if (token == "<sg_id>")
            key_text::read_int(in, sg_id, "</sg_id>");
        else if (token == "<primitive_animation_key_id>")
            key_text::read_int(in, primitive_animation_key_id, "</primitive_animation_key_id>");
        else if (token == "<fix_preset_id>")
            key_text::read_int(in, fix_preset_id, "</fix_preset_id>");
        else if (token == "<bpd>")
            preset_read_blending(in, bpd, "</bpd>");
        else if (token == "<spd>")
            preset_read_kept_element(in, "</spd>", spd);
    }
    VESK_ASSERT(token == "</sakd>", "closing tag </sakd> expected");
    return in;
}

std::istream& sg_animation_key_data::read_legacy_xml(std::istream& in)
{
    std::string token;
    while (in >> token && token != "</ssk_data_iter>") {
        if (token == "<sskd_sg_id>")
            key_text::read_int(in, sg_id, "</sskd_sg_id>");
        else if (token == "<sskd_primitive_animation_key_id>")
            key_text::read_int(in, primitive_animation_key_id, "</sskd_primitive_animation_key_id>");
        else if (token == "<sskd_fix_preset_id>")
            key_text::read_int(in, fix_preset_id, "</sskd_fix_preset_id>");
        else if (token == "<sskd_bpd>")
            preset_read_blending(in, bpd, "</sskd_bpd>");
        else if (token == "<sskd_spd>")
            preset_read_kept_element(in, "</sskd_spd>", spd);
    }
    VESK_ASSERT(token == "</ssk_data_iter>", "closing tag </ssk_data_iter> expected");
    return in;
}

// --- scene_preset ---------------------------------------------------------------------------------------------

void scene_preset::add_entry(const sg_animation_key_data& entry)
{
    if (find_entry(entry.sg_id) == nullptr)
        entries.push_back(entry);
}

void scene_preset::remove_entry(int32_t sg_id)
{
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [sg_id](const sg_animation_key_data& e) { return e.sg_id == sg_id; });
    if (it != entries.end())
        entries.erase(it);
}

sg_animation_key_data* scene_preset::find_entry(int32_t sg_id)
{
    for (auto& entry : entries)
        if (entry.sg_id == sg_id)
            return &entry;
    return nullptr;
}

const sg_animation_key_data* scene_preset::find_entry(int32_t sg_id) const
{
    return const_cast<scene_preset*>(this)->find_entry(sg_id);
}

std::ostream& scene_preset::write_xml(std::ostream& out) const
{
    out << "<ssk>\n";
    out << "<ssk_name>\n" << string_utils::xml_escape_line(name) << "\n</ssk_name>\n";
    out << "<ssk_id>\n" << id << "\n</ssk_id>\n";
    for (const sg_animation_key_data& entry : entries) {
        out << "<sak_data_iter_v2>\n";
        entry.write_xml(out);
        out << "\n</sak_data_iter_v2>\n";
    }
    out << "</ssk>\n";
    return out;
}

std::istream& scene_preset::read_xml(std::istream& in)
{
    if (!key_text::open_element(in, "<ssk>"))
        return in;
    std::vector<sg_animation_key_data> kept;
    kept.swap(entries);
    std::string token;
    while (in >> token && token != "</ssk>") {
        if (token == "<ssk_name>") {
            preset_read_name_line(in, name, "</ssk_name>");
        } else if (token == "<ssk_id>") {
            key_text::read_int(in, id, "</ssk_id>");
        } else if (token == "<sak_data_iter_v2>") {
            sg_animation_key_data entry;
            entry.read_xml(in);
            entries.push_back(std::move(entry));
            key_text::check_close_tag(in, "</sak_data_iter_v2>");
        } else if (token == "<ssk_data_iter>") {
            sg_animation_key_data entry;
            entry.read_legacy_xml(in);
            entries.push_back(std::move(entry));
        }
    }
    VESK_ASSERT(token == "</ssk>", "closing tag </ssk> expected");
    // Re-reading a preset (undo) keeps the masks already computed for unchanged entries.
    for (sg_animation_key_data& entry : entries)
        for (const sg_animation_key_data& old : kept)
            if (old.sg_id == entry.sg_id && old.primitive_animation_key_id == entry.primitive_animation_key_id &&
                old.mask) {
                entry.mask = old.mask;
                break;
            }
    return in;
}

} // namespace vesk::sg
