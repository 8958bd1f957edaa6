#include "products/sorvel/project/project_sections.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <streambuf>

namespace sorvel {

namespace {

using sk = section_kind;
using sf = section_frame;

// The writing order of the project file's <data> block. Rows are never moved: a later component registers
// an owner for its row.
const std::array<section_info, project_sections::section_count> sections_table = {{
    {"version", sk::project_value, sf::standard},
    {"data_config_singleton", sk::owner, sf::no_break_before},
    {"sorvel_data_map_size", sk::project_value, sf::standard},
    {"sorvel_data_map_list", sk::project_value, sf::standard},
    {"selected_sorvel", sk::project_value, sf::standard},
    {"media_system", sk::owner, sf::standard},
    {"data_cc_interface", sk::owner, sf::standard},
    {"show_interface", sk::owner, sf::blank_line_before},
    {"monitoring", sk::owner, sf::standard},
    {"data_cue_interface", sk::owner, sf::standard},
    {"dravo_v2", sk::owner, sf::standard},
    {"mappings", sk::owner, sf::standard},
    {"scene_graph", sk::owner, sf::standard},
    {"undo_manager", sk::owner, sf::standard},
    {"corvax_master", sk::project_value, sf::standard},
    {"local_network_id", sk::project_value, sf::standard},
    {"autocalib_master", sk::project_value, sf::standard},
    {"dmx_master", sk::project_value, sf::standard},
    {"ds_master", sk::project_value, sf::standard},
    {"io_master", sk::project_value, sf::standard},
    {"accurate_vsync", sk::project_value, sf::standard},
    {"vsync_fps", sk::project_value, sf::standard},
    {"gl_threaded", sk::project_value, sf::standard},
    {"gsync_time", sk::project_value, sf::standard},
    {"individual_genlock", sk::project_value, sf::standard},
    {"alt_tab_fix", sk::project_value, sf::standard},
    {"autosave_enable", sk::project_value, sf::standard},
    {"autosave_frequency", sk::project_value, sf::standard},
    {"show_linked_displays_only", sk::project_value, sf::standard},
    {"log_manager", sk::owner, sf::standard},
}};

const section_info* sections_find_tag(std::string_view tag)
{
    for (const section_info& row : sections_table)
        if (tag == row.tag)
            return &row;
    return nullptr;
}

bool sections_is_owner_slot(std::string_view tag)
{
    if (tag == project_sections::media_input_manager_tag)
        return true;
    const section_info* row = sections_find_tag(tag);
    return row != nullptr && row->kind == section_kind::owner;
}

} // namespace

const std::array<section_info, project_sections::section_count>& project_sections::table()
{
    return sections_table;
}

const section_info* project_sections::find_by_token(std::string_view token)
{
    if (token.size() < 3 || token.front() != '<' || token.back() != '>' || token[1] == '/')
        return nullptr;
    return sections_find_tag(token.substr(1, token.size() - 2));
}

std::string project_sections::opening_tag(std::string_view tag)
{
    return "<" + std::string(tag) + ">";
}

std::string project_sections::closing_tag(std::string_view tag)
{
    return "</" + std::string(tag) + ">";
}

bool project_sections::set_owner(const std::string& tag, section_owner owner)
{
    if (!sections_is_owner_slot(tag)) {
        vesk::log_error << vesk::log_module("sorvel.project") << "Cannot register an owner for the project section \""
                        << tag << "\": the project file has no such owner section. Use a tag of the section table."
                        << vesk::log_end();
        return false;
    }
    owners_[tag] = std::move(owner);
    return true;
}

void project_sections::remove_owner(const std::string& tag)
{
    owners_.erase(tag);
}

bool project_sections::has_owner(const std::string& tag) const
{
    return owners_.find(tag) != owners_.end();
}

const std::string* project_sections::kept_text(const std::string& tag) const
{
    const auto found = kept_.find(tag);
    return found == kept_.end() ? nullptr : &found->second;
}

void project_sections::set_kept_text(const std::string& tag, std::string text)
{
    kept_[tag] = std::move(text);
}

void project_sections::write_section(std::ostream& out, const section_info& section) const
{
    if (section.frame == section_frame::blank_line_before)
        out << "\n";
    const auto owner = owners_.find(section.tag);
    if (owner == owners_.end()) {
        if (const std::string* text = kept_text(section.tag)) {
            // Byte for byte as it was read: the text holds the frame's own line breaks.
            out << opening_tag(section.tag) << *text << closing_tag(section.tag) << "\n";
            return;
        }
    }
    out << opening_tag(section.tag) << "\n";
    if (owner != owners_.end() && owner->second.write)
        owner->second.write(out);
    if (section.frame != section_frame::no_break_before)
        out << "\n";
    out << closing_tag(section.tag) << "\n";
}

std::string project_sections::read_section(std::istream& in, const std::string& tag)
{
    const std::string closing = closing_tag(tag);
    const auto owner = owners_.find(tag);
    if (owner != owners_.end() && owner->second.read) {
        owner->second.read(in);
        if (owner->second.reads_closing_tag)
            return closing;
        std::string token;
        in >> token;
        check_closing_tag(token, closing);
        return token;
    }
    if (owner != owners_.end()) {
        // An owner that reads nothing: its section is passed over whole.
        std::string ignored;
        read_raw_section(in, tag, ignored);
        return closing;
    }
    std::string text;
    if (!read_raw_section(in, tag, text)) {
        vesk::log_error << vesk::log_module("sorvel.project") << "The project section <" << tag
                        << "> ends with the file; its text is not kept. The project file is cut: load a complete copy."
                        << vesk::log_end();
        return std::string();
    }
    kept_[tag] = std::move(text);
    return closing;
}

bool project_sections::read_only_section(std::istream& in, const std::string& tag, std::string& token)
{
    const auto owner = owners_.find(tag);
    if (owner == owners_.end() || !owner->second.read)
        return false;
    owner->second.read(in);
    token = closing_tag(tag);
    if (!owner->second.reads_closing_tag) {
        in >> token;
        check_closing_tag(token, closing_tag(tag));
    }
    return true;
}

bool project_sections::read_raw_section(std::istream& in, const std::string& tag, std::string& text)
{
    text.clear();
    const std::string opening = opening_tag(tag);
    const std::string closing = closing_tag(tag);
    std::istream::sentry sentry(in, true); // keeps leading white space: it belongs to the text
    if (!sentry)
        return false;
    std::streambuf* buffer = in.rdbuf();
    int depth = 1;
    size_t token_length = 0;
    for (;;) {
        const int c = buffer->sbumpc();
        const bool at_end = c == std::char_traits<char>::eof();
        if (at_end || std::isspace(c)) {
            if (token_length > 0) {
                const std::string_view token(text.data() + text.size() - token_length, token_length);
                if (token == opening) {
                    ++depth;
                } else if (token == closing && --depth == 0) {
                    text.resize(text.size() - token_length);
                    // The white space after the closing tag is the next reader's, as after ">>".
                    if (!at_end)
                        buffer->sungetc();
                    else
                        in.setstate(std::ios::eofbit);
                    return true;
                }
                token_length = 0;
            }
            if (at_end) {
                in.setstate(std::ios::eofbit | std::ios::failbit);
                return false;
            }
            text.push_back(static_cast<char>(c));
            continue;
        }
        text.push_back(static_cast<char>(c));
        ++token_length;
    }
}

bool check_closing_tag(const std::string& token, const std::string& closing, int line)
{
    if (token == closing)
        return true;
    const std::string expression = "token == ::std::string( \"" + closing + "\" )";
    return vesk::assert_check(false, expression.c_str(), "products/sorvel/header/data", line, nullptr);
}

} // namespace sorvel
