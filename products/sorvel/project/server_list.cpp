#include "products/sorvel/project/server_list.h"

#include "products/sorvel/project/project_sections.h"
#include "products/sorvel/project/record_text.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <istream>
#include <ostream>

namespace sorvel {

namespace {

void server_list_refuse(const std::string& name, const char* why)
{
    vesk::log_error << vesk::log_module("sorvel.project") << "Server name \"" << record_text::writable_name(name)
                    << "\" refused: " << why << ". Check the project file or the server's host name."
                    << vesk::log_end();
}

} // namespace

bool server_list::is_valid_name(const std::string& name)
{
    return !name.empty() && name.size() <= max_name_length && name.front() != '<' && record_text::is_valid_name(name);
}

sorvel_data* server_list::find_server(const std::string& name)
{
    const auto found = servers_.find(name);
    return found == servers_.end() ? nullptr : &found->second;
}

const sorvel_data* server_list::find_server(const std::string& name) const
{
    const auto found = servers_.find(name);
    return found == servers_.end() ? nullptr : &found->second;
}

sorvel_data* server_list::add_server(const std::string& name)
{
    if (sorvel_data* found = find_server(name))
        return found;
    if (!is_valid_name(name)) {
        server_list_refuse(name, "a server name is one line of at most 255 bytes without control characters");
        return nullptr;
    }
    if (servers_.size() >= max_servers) {
        server_list_refuse(name, "the project already holds 1024 servers");
        return nullptr;
    }
    return &servers_.emplace(name, sorvel_data(name)).first->second;
}

bool server_list::remove_server(const std::string& name)
{
    if (name == local_name_)
        return false;
    const auto found = servers_.find(name);
    if (found == servers_.end())
        return false;
    if (selected_name_ == name) {
        const auto next = std::next(found);
        selected_name_ = next != servers_.end() ? next->first : local_name_;
    }
    servers_.erase(found);
    refresh_names();
    return true;
}

void server_list::clear_servers()
{
    servers_.clear();
    if (local_name_ != unset_name)
        add_server(local_name_);
    refresh_names();
}

void server_list::set_local_name(const std::string& name)
{
    if (!is_valid_name(name)) {
        server_list_refuse(name, "the local server needs a valid name");
        return;
    }
    local_name_ = name;
    selected_name_ = name;
    add_server(name);
    refresh_names();
}

void server_list::repair_selected_name()
{
    if (servers_.find(selected_name_) == servers_.end())
        selected_name_ = local_name_;
}

void server_list::refresh_names()
{
    names_.clear();
    names_.reserve(servers_.size());
    for (const auto& entry : servers_)
        names_.push_back(entry.first);
}

void server_list::write(std::ostream& out) const
{
    out << "<sorvel_data_map_size> " << servers_.size() << " </sorvel_data_map_size>\n";
    out << "<sorvel_data_map_list>\n";
    for (const auto& [name, record] : servers_) {
        out << "<sorvel_data_map_list_iter>\n<key>\n" << name << "\n</key>\n<sorvel_data>\n";
        record.write_xml(out);
        out << "</sorvel_data>\n</sorvel_data_map_list_iter>\n";
    }
    out << "</sorvel_data_map_list>\n";
}

bool server_list::read(const std::string& token, std::istream& in, int64_t expected_count, const record_hook& hook)
{
    if (token != "<sorvel_data_map_list>")
        return false;
    int64_t count = 0;
    std::string current = token;
    while (in.good() && current != "</sorvel_data_map_list>") {
        if (!record_text::read_token(in, current) || current != "<sorvel_data_map_list_iter>")
            continue;
        if (!record_text::read_token(in, current) || current != "<key>")
            continue;
        std::string name;
        record_text::read_nonempty_line(in, name);
        record_text::read_token(in, current);
        check_closing_tag(current, "</key>");

        const std::streampos before_record = in.tellg();
        record_text::read_token(in, current);
        check_closing_tag(current, "<sorvel_data>");
        sorvel_data* record = nullptr;
        if (!is_valid_name(name))
            server_list_refuse(name, "a server name is one line of at most 255 bytes without control characters");
        else if (servers_.find(name) == servers_.end() && servers_.size() >= max_servers)
            server_list_refuse(name, "the project already holds 1024 servers");
        else
            record = add_server(name);
        if (record != nullptr) {
            record->read_xml(in);
        } else {
            // The item is passed over: a scratch record takes its text so the reading stays in step.
            sorvel_data scratch;
            scratch.read_xml(in);
        }
        record_text::read_token(in, current);
        check_closing_tag(current, "</sorvel_data>");
        if (record != nullptr && hook && in.good()) {
            const std::streampos after_record = in.tellg();
            in.seekg(before_record);
            hook(in, name, *record);
            in.clear();
            in.seekg(after_record);
        }
        record_text::read_token(in, current);
        check_closing_tag(current, "</sorvel_data_map_list_iter>");
        ++count;
    }
    if (expected_count >= 0) {
        const int64_t data_map_size = expected_count;
        const int64_t iter = count;
        // clang-format off
        vesk::assert_check(data_map_size == iter, "data_map_size == iter", "products/sorvel/header/data", __LINE__, nullptr);
        // clang-format on
    }
    refresh_names();
    return true;
}

} // namespace sorvel
