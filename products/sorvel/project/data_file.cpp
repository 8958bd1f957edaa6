// The project file: the writer in the section table's order, the reader that takes sections in any order,
// and the owners of the engine's sections.

#include "products/sorvel/project/data.h"

#include "products/sorvel/project/record_text.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/undo_manager.h"
#include "vesk/core/xml_stream.h"
#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/monitoring/network/monitoring_settings.h"
#include "vesk/threading/scoped_timer.h"

#include <iostream>
#include <istream>
#include <ostream>

namespace sorvel {

namespace {

// The profiler's menu setting "Use Profiler V2 (WIP)".
constexpr int data_file_profiler_v2_setting = 58;

template <class T>
void data_file_write_value(std::ostream& out, const char* tag, const T& value)
{
    out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

void data_file_write_name(std::ostream& out, const char* tag, const std::string& name)
{
    out << "<" << tag << ">\n" << record_text::writable_name(name) << "\n</" << tag << ">\n";
}

// Reads one value and checks the closing tag; returns the current token.
template <class T>
std::string data_file_read_value(std::istream& in, const std::string& tag, T& value)
{
    in >> value;
    std::string token;
    record_text::read_token(in, token);
    check_closing_tag(token, project_sections::closing_tag(tag));
    return token;
}

// A text that stands for a name in the project: one line, bounded; otherwise refused (logged).
bool data_file_accept_text(const std::string& text, const char* what)
{
    bool valid = text.size() <= data::max_text_length;
    for (const char c : text)
        valid = valid && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
    if (valid)
        return true;
    vesk::log_error << vesk::log_module("sorvel.project") << "The project's " << what
                    << " is not a valid name and is ignored. Check the project file." << vesk::log_end();
    return false;
}

} // namespace

void data::register_engine_owners()
{
    section_owner configuration;
    configuration.write = [](std::ostream& out) {
        vesk::config_singleton::write_xml(out, *vesk::config_singleton::instance());
    };
    configuration.read = [this](std::istream& in) { read_configuration(in); };
    sections_.set_owner("data_config_singleton", std::move(configuration));

    section_owner monitoring;
    monitoring.write = [](std::ostream& out) { vesk::monitoring::monitoring_settings::instance()->write(out); };
    monitoring.read = [](std::istream& in) {
        vesk::monitoring::monitoring_settings::instance()->read(in);
        auto* profiler = vesk::monitoring::monitoring_singleton::instance();
        if (vesk::config_singleton::get_menu_setting(data_file_profiler_v2_setting))
            profiler->use_repository_v2();
        else
            profiler->use_repository_v1();
    };
    monitoring.reads_closing_tag = true;
    sections_.set_owner("monitoring", std::move(monitoring));

    section_owner undo;
    undo.write = [](std::ostream& out) { vesk::undo_manager::instance()->write_xml(out); };
    undo.read = [](std::istream& in) { vesk::undo_manager::instance()->read_xml(in); };
    sections_.set_owner("undo_manager", std::move(undo));

    section_owner log;
    log.write = [](std::ostream& out) { vesk::log_manager::instance()->write_logs_module(out); };
    log.read = [](std::istream& in) { vesk::log_manager::instance()->read_logs_module(in); };
    sections_.set_owner("log_manager", std::move(log));

    register_media_system_owner();
}

void data::read_configuration(std::istream& in)
{
    // The tree is kept for the tuning keys, which the configuration's own reader does not know.
    const std::streampos start = in.tellg();
    const vesk::xml_stream::ptr tree = vesk::xml_stream::create(in, true);
    in.clear();
    in.seekg(start);
    if (tree) {
        double value = 0.5;
        if (tree->get_value("max_sync_frame_diff", value))
            tuning_keys_.max_sync_frame_diff = value;
        value = 0.075;
        if (tree->get_value("max_audio_seek_time_offset", value))
            tuning_keys_.max_audio_seek_time_offset = value;
    }
    vesk::config_singleton::read_xml(in, *vesk::config_singleton::instance());
}

std::ostream& data::write_server_map(std::ostream& out) const
{
    servers_.write(out);
    return out;
}

std::ostream& data::save(std::ostream& out)
{
    vesk::scoped_timer timer("Sorvel::save");
    out << magic << "\n<data>\n";
    for (const section_info& section : project_sections::table()) {
        if (section.kind == section_kind::project_value)
            write_project_value(out, section);
        else
            sections_.write_section(out, section);
    }
    out << "</data>\n" << magic << "\n";
    return out;
}

void data::write_project_value(std::ostream& out, const section_info& section)
{
    const std::string tag = section.tag;
    const data_settings& s = settings_;
    if (tag == "version")
        data_file_write_name(out, section.tag, version_text);
    else if (tag == "sorvel_data_map_size")
        write_server_map(out); // the size line and the list together
    else if (tag == "selected_sorvel")
        data_file_write_name(out, section.tag, servers_.selected_name());
    else if (tag == "corvax_master")
        data_file_write_name(out, section.tag, s.corvax_master);
    else if (tag == "local_network_id")
        data_file_write_value(out, section.tag, s.local_network_id);
    else if (tag == "autocalib_master")
        data_file_write_name(out, section.tag, s.autocalib_master);
    else if (tag == "dmx_master")
        data_file_write_name(out, section.tag, s.dmx_master);
    else if (tag == "ds_master")
        data_file_write_name(out, section.tag, s.ds_master);
    else if (tag == "io_master")
        data_file_write_name(out, section.tag, s.io_master);
    else if (tag == "accurate_vsync")
        data_file_write_value(out, section.tag, s.accurate_vsync ? 1 : 0);
    else if (tag == "vsync_fps")
        data_file_write_value(out, section.tag, s.vsync_fps);
    else if (tag == "gl_threaded")
        data_file_write_value(out, section.tag, s.gl_threaded ? 1 : 0);
    else if (tag == "gsync_time")
        data_file_write_value(out, section.tag, s.gsync_time ? 1 : 0);
    else if (tag == "individual_genlock")
        data_file_write_value(out, section.tag, s.individual_genlock ? 1 : 0);
    else if (tag == "alt_tab_fix")
        data_file_write_value(out, section.tag, s.alt_tab_fix ? 1 : 0);
    else if (tag == "autosave_enable")
        data_file_write_value(out, section.tag, s.autosave_enable ? 1 : 0);
    else if (tag == "autosave_frequency")
        data_file_write_value(out, section.tag, s.autosave_frequency);
    else if (tag == "show_linked_displays_only")
        data_file_write_value(out, section.tag, s.show_linked_displays_only ? 1 : 0);
    // "sorvel_data_map_list" was written with the size line.
}

std::istream& data::load(std::istream& in)
{
    vesk::scoped_timer timer("Sorvel::load");

    std::string magic_token;
    record_text::read_line(in, magic_token);
    if (magic_token != magic) {
        write_diagnostic_copy(in, first_magic_copy);
        std::cout << "magic token begin error:\ntoken1:" << magic_token << "end1\ntoken2:" << magic << "end2\n\n"
                  << std::flush;
        // clang-format off
        vesk::assert_check(false, "magic_token == ::std::string( \"F2939F2F-B7F6-4AAF-B9D1-DAC84C6A6696\" )",
                           "products/sorvel/header/data", __LINE__, nullptr);
        // clang-format on
    }
    std::string token;
    record_text::read_token(in, token);
    if (token != "<data>")
        return in;

    begin_legacy_reading();
    int depth = 0;
    tuning_keys_ = data_tuning_keys();
    expected_server_count_ = 0;
    server_map_position_ = -1;
    while (in.good() && token != "</data>") {
        const std::streampos position = in.tellg();
        if (!record_text::read_token(in, token))
            break;
        if (token == "<data>") {
            ++depth;
        } else if (token == "</data>") {
            // A "</data>" that closes a nested "<data>" inside a passed-over section does not end the block.
            if (--depth >= 0 && !record_text::read_token(in, token))
                break;
        }
        token = dispatch(in, token, position);
    }
    check_closing_tag(token, "</data>");

    end_legacy_reading(in);
    servers_.repair_selected_name();

    std::string last_magic;
    record_text::read_nonempty_line(in, last_magic);
    if (last_magic != magic) {
        write_diagnostic_copy(in, last_magic_copy);
        // clang-format off
        vesk::assert_check(false, "magic_token == ::std::string( \"F2939F2F-B7F6-4AAF-B9D1-DAC84C6A6696\" )",
                           "products/sorvel/header/data", __LINE__, nullptr);
        // clang-format on
    }
    servers_.refresh_names();
    return in;
}

std::string data::dispatch(std::istream& in, const std::string& token, std::streampos position)
{
    if (const section_info* section = project_sections::find_by_token(token)) {
        if (section->kind == section_kind::owner)
            return sections_.read_section(in, section->tag);
        return read_project_value(in, token, position);
    }
    if (token == "<media_input_manager>") {
        std::string current = token;
        sections_.read_only_section(in, project_sections::media_input_manager_tag, current);
        return current;
    }
    if (token == "<automatic_window_creation>") {
        bool value = true;
        const std::string current = data_file_read_value(in, "automatic_window_creation", value);
        if (sorvel_data* local = servers_.local_server())
            local->auto_window_creation = value;
        return current;
    }
    std::string current = token;
    if (read_legacy_section(in, token, current))
        return current;
    return token; // not known: passed over
}

std::string data::read_project_value(std::istream& in, const std::string& token, std::streampos position)
{
    data_settings& s = settings_;
    const std::string tag = token.substr(1, token.size() - 2);
    const std::string closing = project_sections::closing_tag(tag);
    std::string current;
    if (tag == "sorvel_data_map_size") {
        int64_t count = 0;
        current = data_file_read_value(in, tag, count);
        if (in && (count < 0 || count > static_cast<int64_t>(server_list::max_servers))) {
            vesk::log_error << vesk::log_module("sorvel.project") << "The project claims " << count
                            << " servers; at most 1024 are read. Check the project file." << vesk::log_end();
            count = -1;
        }
        expected_server_count_ = count;
        return current;
    }
    if (tag == "sorvel_data_map_list") {
        server_map_position_ = static_cast<std::streamoff>(position);
        read_server_map(token, in, expected_server_count_);
        current = in.good() ? closing : std::string();
        check_closing_tag(current, closing);
        return current;
    }
    if (tag == "version") {
        std::string line;
        record_text::read_nonempty_line(in, line);
        if (data_file_accept_text(line, "version text"))
            vesk::log_info << "Loading project from version : " << line << vesk::log_end();
        record_text::read_token(in, current);
        check_closing_tag(current, closing);
        return current;
    }
    if (tag == "selected_sorvel") {
        std::string name;
        record_text::read_nonempty_line(in, name);
        // A name that no record can have leaves the selection to the repair after the load.
        servers_.set_selected_name(data_file_accept_text(name, "selected server") ? name : std::string());
        record_text::read_token(in, current);
        check_closing_tag(current, closing);
        return current;
    }
    if (tag == "corvax_master")
        return read_master(in, tag, s.corvax_master);
    if (tag == "autocalib_master")
        return read_master(in, tag, s.autocalib_master);
    if (tag == "dmx_master")
        return read_master(in, tag, s.dmx_master);
    if (tag == "ds_master")
        return read_master(in, tag, s.ds_master);
    if (tag == "io_master")
        return read_master(in, tag, s.io_master);
    if (tag == "local_network_id")
        return data_file_read_value(in, tag, s.local_network_id);
    if (tag == "vsync_fps")
        return data_file_read_value(in, tag, s.vsync_fps);
    if (tag == "autosave_frequency")
        return data_file_read_value(in, tag, s.autosave_frequency);
    bool* flag = nullptr;
    if (tag == "accurate_vsync")
        flag = &s.accurate_vsync;
    else if (tag == "gl_threaded")
        flag = &s.gl_threaded;
    else if (tag == "gsync_time")
        flag = &s.gsync_time;
    else if (tag == "individual_genlock")
        flag = &s.individual_genlock;
    else if (tag == "alt_tab_fix")
        flag = &s.alt_tab_fix;
    else if (tag == "autosave_enable")
        flag = &s.autosave_enable;
    else if (tag == "show_linked_displays_only")
        flag = &s.show_linked_displays_only;
    if (flag != nullptr)
        return data_file_read_value(in, tag, *flag);
    return token;
}

std::string data::read_master(std::istream& in, const std::string& tag, std::string& name)
{
    const std::string closing = project_sections::closing_tag(tag);
    std::string line;
    record_text::read_nonempty_line(in, line);
    if (line == closing) {
        name.clear();
        return line;
    }
    name = data_file_accept_text(line, "master server name") ? line : std::string();
    std::string token;
    record_text::read_token(in, token);
    check_closing_tag(token, closing);
    return token;
}

bool data::read_server_map(const std::string& token, std::istream& in, int64_t expected_count)
{
    return servers_.read(token, in, expected_count, legacy_record_hook());
}

} // namespace sorvel
