#include "vesk/gl/ui/vglui/find_item.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/container.h"

#include <atomic>
#include <string>

namespace vesk::vglui {

namespace find_item_detail {

std::atomic<uint64_t> last_type_report_ms{0};
std::atomic<bool> type_report_started{false};

} // namespace find_item_detail

bool check_item_type(const item* it, int32_t type)
{
    if (it && it->type() == type)
        return true;
    item_host& h = host();
    if (h.dev_mode_debug()) {
        const uint64_t now = h.now_ms();
        if (!find_item_detail::type_report_started.exchange(true))
            find_item_detail::last_type_report_ms = 0;
        const std::string text = "Unexpected UI item type for item '" + std::to_string(it ? it->id() : invalid_id) +
                                 "'. Expected type '" + std::to_string(type) + "'. Actual type '" +
                                 std::to_string(it ? it->type() : -1) + "'";
        if (now - find_item_detail::last_type_report_ms.load() > 5000 || find_item_detail::last_type_report_ms == 0) {
            find_item_detail::last_type_report_ms = now == 0 ? 1 : now;
            assert_check(false, "it && it->type() == type", __FILE__, __LINE__, text.c_str());
        }
    }
    return false;
}

namespace find_item_detail {

item* typed(item* found, int32_t type)
{
    if (found && type != 0 && !check_item_type(found, type))
        return nullptr;
    return found;
}

item* search(container* c, int32_t id, const std::string* string_id, int32_t type)
{
    if (!c)
        return nullptr;
    return string_id ? c->get_item(id, *string_id, type) : c->get_item(id, type);
}

} // namespace find_item_detail

item* item_finder::special_containers(const sources& from, int32_t id, const std::string* string_id, int32_t type)
{
    using find_item_detail::search;
    if (item* found = search(from.menu_bar, id, string_id, type))
        return found;
    if (item* found = search(from.contextual_menu, id, string_id, type))
        return found;
    if (item* found = search(from.status_bar, id, string_id, type))
        return found;
    for (container* box : from.message_boxes)
        if (item* found = search(box, id, string_id, type))
            return found;
    return search(from.pop_up, id, string_id, type);
}

item* item_finder::long_way(const sources& from, int32_t id, const std::string* string_id, int32_t type, bool record)
{
    for (auto c = from.containers.rbegin(); c != from.containers.rend(); ++c) {
        item* found = find_item_detail::search(*c, id, string_id, type);
        if (!found)
            continue;
        if (record && id != invalid_id && (*c)->id() != invalid_id)
            item_container_ids_[id] = (*c)->id();
        return found;
    }
    return nullptr;
}

void item_finder::warn_long_way(uint64_t& last_warning_ms, int32_t id, int32_t type, const item* found)
{
    item_host& h = host();
    if (!h.dev_mode_debug())
        return;
    const uint64_t now = h.now_ms();
    if (last_warning_ms != 0 && now - last_warning_ms < 1000)
        return;
    last_warning_ms = now == 0 ? 1 : now;
    std::string text =
        "VGLUI - looking for an item the long way, ID : " + std::to_string(id) + " | type : " + std::to_string(type);
    if (found)
        text += " | name : " + found->label();
    text += repeated_report_note;
    log_warning << log_module("") << text << log_end();
}

item* item_finder::get_item(const sources& from, int32_t id, int32_t type)
{
    if (id == invalid_id)
        return nullptr;
    const auto cached = item_container_ids_.find(id);
    if (cached != item_container_ids_.end())
        if (item* found = get_item_in_container(from, cached->second, id, type))
            return found;
    for (auto c = from.containers.rbegin(); c != from.containers.rend(); ++c)
        if ((*c)->id() == id)
            return find_item_detail::typed(*c, type);
    if (item* found = special_containers(from, id, nullptr, type))
        return find_item_detail::typed(found, type);
    item* found = long_way(from, id, nullptr, type, true);
    warn_long_way(last_warning_by_id_ms_, id, type, found);
    return find_item_detail::typed(found, type);
}

item* item_finder::get_item(const sources& from, int32_t id, const std::string& string_id, int32_t type)
{
    if (id != invalid_id && !from.containers.empty()) {
        const auto cached = item_container_ids_.find(id);
        if (cached != item_container_ids_.end())
            for (container* c : from.containers)
                if (c->id() == cached->second)
                    if (item* found = c->get_item(id, string_id, type))
                        return find_item_detail::typed(found, type);
    }
    for (auto c = from.containers.rbegin(); c != from.containers.rend(); ++c)
        if ((*c)->id() == id && (*c)->string_id() == string_id)
            return find_item_detail::typed(*c, type);
    if (item* found = special_containers(from, id, &string_id, type))
        return find_item_detail::typed(found, type);
    item* found = long_way(from, id, &string_id, type, true);
    warn_long_way(last_warning_by_string_id_ms_, id, type, found);
    return find_item_detail::typed(found, type);
}

item* item_finder::get_item_uncached(const sources& from, int32_t id, int32_t type)
{
    if (id == invalid_id)
        return nullptr;
    for (auto c = from.containers.rbegin(); c != from.containers.rend(); ++c)
        if ((*c)->id() == id)
            return find_item_detail::typed(*c, type);
    if (item* found = special_containers(from, id, nullptr, type))
        return find_item_detail::typed(found, type);
    item* found = long_way(from, id, nullptr, type, false);
    warn_long_way(last_warning_uncached_ms_, id, type, found);
    return find_item_detail::typed(found, type);
}

item* item_finder::get_item_in_container(const sources& from, int32_t container_id, int32_t item_id, int32_t type)
{
    if (item_id == invalid_id || from.containers.empty())
        return nullptr;
    for (container* c : from.containers)
        if (c->id() == container_id)
            if (item* found = c->get_item(item_id, type))
                return find_item_detail::typed(found, type);
    return nullptr;
}

container* item_finder::find_container(const sources& from, int32_t id, int32_t type)
{
    if (id == invalid_id || from.containers.empty())
        return nullptr;
    for (auto c = from.containers.rbegin(); c != from.containers.rend(); ++c)
        if ((*c)->id() == id)
            return find_item_detail::typed(*c, type) ? *c : nullptr;
    return nullptr;
}

int32_t item_finder::container_id_of_item(const sources& from, int32_t id)
{
    if (id == invalid_id)
        return -1;
    for (container* c : from.containers)
        if (c->get_item(id, 0))
            return c->id();
    return -1;
}

} // namespace vesk::vglui
