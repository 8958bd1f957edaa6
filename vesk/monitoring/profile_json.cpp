#include "vesk/monitoring/profile_json.h"

#include "vesk/monitoring/profile_signature.h"
#include "vesk/monitoring/profiler_repository_v2.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cstdio>
#include <sstream>

namespace vesk::monitoring::profile_json {

namespace profile_json_detail {

using boost::property_tree::ptree;

std::string write_tree(const ptree& tree)
{
    std::ostringstream text;
    boost::property_tree::write_json(text, tree, false);
    return text.str();
}

bool read_tree(std::string_view text, ptree& tree)
{
    if (!nesting_within(text, max_depth))
        return false;
    try {
        std::istringstream stream{std::string(text)};
        boost::property_tree::read_json(stream, tree);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void add_element(ptree& list, ptree element)
{
    list.push_back(ptree::value_type(std::string(), std::move(element)));
}

// A node: "h", then "i" when asked for, then "j" (children in map order, which is signature order).
ptree section_node(const code_profiler_v2& section, const code_profiler_v2* parent)
{
    ptree node;
    node.put("h", section.name_);
    node.put("i", std::string(section.enabled && (parent == nullptr || parent->enabled) ? "true" : "false"));
    ptree children;
    for (const auto& [signature, child] : section.children)
        add_element(children, section_node(*child, &section));
    node.add_child("j", children);
    return node;
}

ptree header_node(const profiler_data_header& header)
{
    ptree node;
    node.put("h", header.name);
    ptree children;
    for (const auto& child : header.children) {
        if (child)
            add_element(children, header_node(*child));
    }
    node.add_child("j", children);
    return node;
}

// Reads "h" (optional), "i" (optional, a bool) and the elements of "j" (optional), recursively. The depth
// is bounded by the nesting check made before parsing.
bool read_node(const ptree& node, profiler_data_header& header)
{
    if (auto name = node.get_child_optional("h"))
        header.name = name->data();
    if (auto enabled = node.get_child_optional("i")) {
        auto value = enabled->get_value_optional<bool>();
        if (!value)
            return false;
        header.enabled = *value;
    }
    if (auto children = node.get_child_optional("j")) {
        for (const auto& element : *children) {
            auto child = std::make_shared<profiler_data_header>();
            if (!read_node(element.second, *child))
                return false;
            header.children.push_back(std::move(child));
        }
    }
    return true;
}

void add_statistics(const code_profiler_v2& section, bool top, ptree& list)
{
    if (!section.enabled)
        return;
    if (!top && section.updated) {
        ptree entry;
        entry.put("n", format_duration(section.min));
        entry.put("o", format_duration(section.max));
        entry.put("p", format_duration(section.total));
        entry.put("q", std::to_string(section.count));
        entry.put("m", std::to_string(section.signature_));
        add_element(list, std::move(entry));
    }
    for (const auto& [signature, child] : section.children)
        add_statistics(*child, false, list);
}

ptree message_frame(server_message_type type, int64_t time_ms)
{
    ptree message;
    message.put("e", std::to_string(static_cast<int32_t>(type)));
    message.put("f", std::to_string(time_ms));
    return message;
}

std::string statistics_text(int64_t time_ms, const ptree& list)
{
    ptree message = message_frame(server_message_type::statistics, time_ms);
    message.add_child("l", list);
    return write_tree(message);
}

std::string hierarchy_text(int64_t time_ms, const ptree& threads)
{
    ptree message = message_frame(server_message_type::hierarchy, time_ms);
    ptree root;
    root.add_child("j", threads);
    message.add_child("g", root);
    return write_tree(message);
}

// Packs the elements into as few texts of at most max_bytes as keep each element whole. An element list
// is written as [e1,e2,...]: a text's size is the frame's overhead plus the elements and their commas.
// Elements that alone exceed the limit are left out and reported through their index.
template <class Writer>
std::vector<std::string> pack(const std::vector<ptree>& elements, size_t max_bytes, const Writer& write,
                              std::vector<size_t>* oversized)
{
    std::vector<std::string> texts;
    const std::string whole = [&] {
        ptree list;
        for (const ptree& element : elements)
            add_element(list, element);
        return write(list);
    }();
    if (whole.size() <= max_bytes || elements.empty()) {
        texts.push_back(whole);
        return texts;
    }
    std::vector<size_t> sizes;
    sizes.reserve(elements.size());
    for (const ptree& element : elements)
        sizes.push_back(write_tree(element).size() - 1); // without the writer's line break
    ptree first;
    add_element(first, elements.front());
    const size_t overhead = write(first).size() - sizes.front();

    ptree chunk;
    size_t chunk_size = overhead;
    bool chunk_empty = true;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (overhead + sizes[i] > max_bytes) {
            if (oversized != nullptr)
                oversized->push_back(i);
            continue;
        }
        const size_t added = sizes[i] + (chunk_empty ? 0 : 1);
        if (!chunk_empty && chunk_size + added > max_bytes) {
            texts.push_back(write(chunk));
            chunk.clear();
            chunk_size = overhead;
            chunk_empty = true;
        }
        chunk_size += sizes[i] + (chunk_empty ? 0 : 1);
        add_element(chunk, elements[i]);
        chunk_empty = false;
    }
    if (!chunk_empty)
        texts.push_back(write(chunk));
    return texts;
}

} // namespace profile_json_detail

std::string format_duration(double milliseconds)
{
    char text[512];
    const int length = std::snprintf(text, sizeof(text), "%.4f", milliseconds);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(text))
        return "0.";
    std::string result(text, static_cast<size_t>(length));
    while (!result.empty() && result.back() == '0')
        result.pop_back();
    return result;
}

bool nesting_within(std::string_view text, int limit)
{
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::vector<std::string> write_statistics(const profiler_repository_v2& repository, int64_t time_ms, size_t max_bytes)
{
    using profile_json_detail::ptree;
    std::vector<ptree> entries;
    repository.visit_profiles([&](const profiler_repository_v2::thread_profiles& threads) {
        ptree list;
        for (const auto& [thread_id, profile] : threads)
            profile_json_detail::add_statistics(*profile->root, true, list);
        entries.reserve(list.size());
        for (auto& element : list)
            entries.push_back(std::move(element.second));
    });
    return profile_json_detail::pack(
        entries, max_bytes, [&](const ptree& list) { return profile_json_detail::statistics_text(time_ms, list); },
        nullptr);
}

std::vector<std::string> write_hierarchy(const profiler_repository_v2& repository, int64_t time_ms, size_t max_bytes,
                                         std::vector<uint32_t>* oversized_threads)
{
    using profile_json_detail::ptree;
    std::vector<ptree> nodes;
    std::vector<uint32_t> thread_ids;
    repository.visit_profiles([&](const profiler_repository_v2::thread_profiles& threads) {
        for (const auto& [thread_id, profile] : threads) {
            if (!profile->root)
                continue;
            nodes.push_back(profile_json_detail::section_node(*profile->root, nullptr));
            thread_ids.push_back(thread_id);
        }
    });
    std::vector<size_t> oversized;
    std::vector<std::string> texts = profile_json_detail::pack(
        nodes, max_bytes, [&](const ptree& list) { return profile_json_detail::hierarchy_text(time_ms, list); },
        &oversized);
    if (oversized_threads != nullptr) {
        for (size_t index : oversized)
            oversized_threads->push_back(thread_ids[index]);
    }
    return texts;
}

bool parse_message(std::string_view text, server_message& message)
{
    using profile_json_detail::ptree;
    ptree tree;
    if (!profile_json_detail::read_tree(text, tree))
        return false;
    try {
        const int32_t type = tree.get<int32_t>("e");
        message.time = tree.get<int64_t>("f");
        if (type == static_cast<int32_t>(server_message_type::hierarchy)) {
            message.type = server_message_type::hierarchy;
            message.header = profiler_data_header();
            return profile_json_detail::read_node(tree.get_child("g"), message.header);
        }
        if (type == static_cast<int32_t>(server_message_type::statistics)) {
            message.type = server_message_type::statistics;
            message.data.clear();
            for (const auto& element : tree.get_child("l")) {
                auto data = std::make_shared<profiler_data>();
                data->signature = element.second.get<uint32_t>("m");
                data->min = element.second.get<float>("n");
                data->max = element.second.get<float>("o");
                data->total = element.second.get<float>("p");
                data->count = element.second.get<int32_t>("q");
                message.data.push_back(std::move(data));
            }
            return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

std::string write_request(const server_request& request)
{
    using profile_json_detail::ptree;
    try {
        ptree tree;
        tree.put("a", std::to_string(static_cast<int32_t>(request.id)));
        if (request.id == server_request_id::activate_sections ||
            request.id == server_request_id::deactivate_sections) {
            ptree keys;
            for (uint64_t key : request.keys) {
                ptree element;
                element.put("d", std::to_string(section_key_signature(key)));
                element.put("c", std::to_string(section_key_thread(key)));
                profile_json_detail::add_element(keys, std::move(element));
            }
            tree.add_child("b", keys);
        }
        return profile_json_detail::write_tree(tree);
    } catch (const std::exception&) {
        return std::string();
    }
}

bool parse_request(std::string_view text, server_request& request)
{
    using profile_json_detail::ptree;
    ptree tree;
    if (!profile_json_detail::read_tree(text, tree))
        return false;
    try {
        const int32_t id = tree.get<int32_t>("a");
        request.id = static_cast<server_request_id>(id);
        request.keys.clear();
        if (request.id == server_request_id::activate_sections ||
            request.id == server_request_id::deactivate_sections) {
            for (const auto& element : tree.get_child("b")) {
                const uint32_t thread_id = element.second.get<uint32_t>("c");
                const uint32_t signature = element.second.get<uint32_t>("d");
                request.keys.push_back(make_section_key(thread_id, signature));
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string write_recording_header(const recording_header& header)
{
    using profile_json_detail::ptree;
    try {
        ptree tree;
        tree.put("t", header.start);
        tree.put("u", header.stop);
        tree.put("s", std::to_string(header.frame_count_));
        tree.add_child("r", profile_json_detail::header_node(header.root));
        return profile_json_detail::write_tree(tree);
    } catch (const std::exception&) {
        return std::string();
    }
}

bool parse_recording_header(std::string_view text, recording_header& header)
{
    using profile_json_detail::ptree;
    ptree tree;
    if (!profile_json_detail::read_tree(text, tree))
        return false;
    try {
        header.start = tree.get<std::string>("t");
        header.stop = tree.get<std::string>("u");
        header.frame_count_ = tree.get<int64_t>("s");
        header.root = profiler_data_header();
        return profile_json_detail::read_node(tree.get_child("r"), header.root);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace vesk::monitoring::profile_json
