#pragma once

// server_list: the project's servers, one sorvel_data record per server name, with the selected and the
// local server's names and the list of names in key order (the map's keys, rebuilt when the map changes).
//
// Rules
// - The map is ordered by byte-wise comparison of the names; the local server's record is always present
//   once a local name is set (reset and clear_servers put it back, remove_server never removes it).
// - Names come from the project file, from other servers and from the host name: a name is accepted only
//   when is_valid_name holds (not empty, at most max_name_length bytes, no control characters, not a tag);
//   the map never holds more than max_servers records. A refused name or a record beyond the bound is
//   logged and left out.
// - After a load the selected name always names a record (the local one when the file's does not).
//
// Text form (items 4 and 5 of the project file):
//   "<sorvel_data_map_size> " count " </sorvel_data_map_size>\n"
//   "<sorvel_data_map_list>\n"
//   per record, in key order: "<sorvel_data_map_list_iter>\n<key>\n" name "\n</key>\n<sorvel_data>\n"
//     the record's own text (it opens and closes with its own <sorvel_data> lines)
//     "</sorvel_data>\n</sorvel_data_map_list_iter>\n"
//   "</sorvel_data_map_list>\n"
//
// Threads: none of its own; the owner (the project data, main thread) serialises every call.

#include "products/sorvel/project/sorvel_data.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace sorvel {

class server_list {
public:
    using map_type = std::map<std::string, sorvel_data>;

    // Bounds of what a project file or another server can make us hold.
    static constexpr size_t max_servers = 1024;
    static constexpr size_t max_name_length = 255;
    // The selected and local names before anything is set.
    static constexpr const char* unset_name = "-1";

    // Not empty, at most max_name_length bytes, no control character (line breaks included), and not
    // beginning with '<' (a tag read where a name was expected).
    static bool is_valid_name(const std::string& name);

    // --- Records -------------------------------------------------------------------------------------------
    sorvel_data* find_server(const std::string& name);
    const sorvel_data* find_server(const std::string& name) const;
    // The record of that name, inserted (constructed with the name) when missing; null when the name is not
    // valid or the map is full (both logged).
    sorvel_data* add_server(const std::string& name);
    // Removes a record other than the local one; when it was the selected one, the next name in key order
    // becomes selected (the local name when none follows). False when nothing was removed.
    bool remove_server(const std::string& name);
    // Drops every record, then puts a fresh one back under the local name.
    void clear_servers();

    const std::string& local_name() const { return local_name_; }
    // Makes the name the local and the selected one and ensures its record.
    void set_local_name(const std::string& name);
    sorvel_data* local_server() { return find_server(local_name_); }

    const std::string& selected_name() const { return selected_name_; }
    void set_selected_name(const std::string& name) { selected_name_ = name; }
    sorvel_data* selected_server() { return find_server(selected_name_); }
    // When the selected name is not a key of the map it becomes the local name.
    void repair_selected_name();

    // The map's keys in key order, as of the last refresh_names.
    const std::vector<std::string>& names() const { return names_; }
    void refresh_names();

    map_type& servers() { return servers_; }
    const map_type& servers() const { return servers_; }
    size_t size() const { return servers_.size(); }

    // --- Text form -------------------------------------------------------------------------------------------
    void write(std::ostream& out) const;

    // Called for each record read, with the stream put back before the record's outer "<sorvel_data>"
    // token: the older projector blocks inside a record are converted by it (legacy sections). It must
    // leave the stream anywhere; the reader moves on from where the record's own reader stopped.
    using record_hook = std::function<void(std::istream& in, const std::string& name, sorvel_data& record)>;

    // Reads the list when token is "<sorvel_data_map_list>" (false otherwise, nothing read). Records are
    // read over existing ones of the same name (not replaced). expected_count < 0: no count to check;
    // otherwise a different number of items is reported ("data_map_size == iter"). Items with a name that
    // is not valid, or beyond max_servers records, are passed over and logged.
    bool read(const std::string& token, std::istream& in, int64_t expected_count, const record_hook& hook = {});

private:
    map_type servers_;
    std::vector<std::string> names_;
    std::string selected_name_ = unset_name;
    std::string local_name_ = unset_name;
};

} // namespace sorvel
