#include "products/sorvel/project/data.h"

#include "products/sorvel/project/legacy_sections.h"
#include "products/sorvel/project/project_file.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/threading/scoped_timer.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace sorvel {

data::data() : legacy_(std::make_unique<legacy_sections>())
{
    register_engine_owners();
}

data::~data()
{
    // Timed before the members go: only the destructor's own work shows.
    vesk::scoped_timer timer("~data()");
}

sorvel_data* data::get_or_create_sorvel_data(const std::string& name)
{
    sorvel_data* record = servers_.add_server(name);
    servers_.refresh_names();
    return record;
}

sorvel_data* data::get_local_sorvel_data()
{
    sorvel_data* local_sorvel_data = servers_.local_server();
    // clang-format off
    vesk::assert_check(local_sorvel_data != 0, "local_sorvel_data != 0", "products/sorvel/source/data", __LINE__, nullptr);
    // clang-format on
    return local_sorvel_data;
}

void data::set_local_name(const std::string& name)
{
    servers_.set_local_name(name);
}

void data::reset()
{
    servers_.clear_servers();
}

void data::remove_server(const std::string& name)
{
    servers_.remove_server(name);
}

std::vector<sorvel_data*> data::get_all_sorvel_data()
{
    std::vector<sorvel_data*> all;
    all.reserve(servers_.size());
    for (auto& entry : servers_.servers())
        all.push_back(&entry.second);
    return all;
}

void data::set_canvas_width(int32_t value, bool all)
{
    if (all) {
        for (auto& entry : servers_.servers())
            entry.second.canvas_width = value;
    } else if (sorvel_data* selected = servers_.selected_server()) {
        selected->canvas_width = value;
    }
}

void data::set_canvas_height(int32_t value, bool all)
{
    if (all) {
        for (auto& entry : servers_.servers())
            entry.second.canvas_height = value;
    } else if (sorvel_data* selected = servers_.selected_server()) {
        selected->canvas_height = value;
    }
}

void data::set_local_ui_options(const ui_options& options)
{
    if (sorvel_data* local = get_local_sorvel_data())
        local->set_ui_options(options);
}

void data::set_selected_ui_options(const ui_options& options)
{
    if (sorvel_data* selected = servers_.selected_server())
        selected->set_ui_options(options);
}

void data::reset_output_background_colors()
{
    for (auto& entry : servers_.servers())
        for (sorvel_output& output : entry.second.outputs)
            output.background_color = {0.0, 0.0, 0.0};
}

void data::set_output_background_color(int32_t linked_output, const std::array<double, 3>& color)
{
    for (auto& entry : servers_.servers())
        for (sorvel_output& output : entry.second.outputs)
            if (output.background_color == color)
                output.background_color = {0.0, 0.0, 0.0};
    for (auto& entry : servers_.servers())
        for (sorvel_output& output : entry.second.outputs)
            if (output.linked_output == linked_output)
                output.background_color = color;
}

bool data::import_show(const std::string& path)
{
    std::string text;
    const project_status status = read_project_text(path, text);
    if (!status.ok()) {
        if (status.result == project_status::code::missing || status.result == project_status::code::unreadable)
            std::cerr << "error: \nunable to find file : " << path << std::endl;
        vesk::log_error << vesk::log_module("sorvel.project") << "Cannot import the show of " << status.message()
                        << ". Choose a complete project file." << vesk::log_end();
        return false;
    }
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token == "<show_interface>")
            sections_.read_section(in, "show_interface");
        else if (token == "<data_cue_interface>")
            sections_.read_section(in, "data_cue_interface");
        else if (token == "<data_cc_interface>")
            sections_.read_section(in, "data_cc_interface");
    }
    return true;
}

bool write_diagnostic_copy(std::istream& in, const std::string& path)
{
    const std::ios::iostate state = in.rdstate();
    in.clear();
    const std::streampos position = in.tellg();
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
    std::ofstream copy(path, std::ios::binary | std::ios::trunc);
    bool written = false;
    if (copy) {
        in.seekg(0, std::ios::beg);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        copy.write(whole.data(), static_cast<std::streamsize>(whole.size()));
        copy.close();
        written = !copy.fail();
    }
    in.clear();
    if (position != std::streampos(-1))
        in.seekg(position);
    in.setstate(state);
    if (!written)
        vesk::log_error << vesk::log_module("sorvel.project") << "Cannot write the copy of a damaged project text to "
                        << path << ". Check that the project folder is writable." << vesk::log_end();
    return written;
}

} // namespace sorvel
