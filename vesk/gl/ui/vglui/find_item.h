#pragma once

// Finding UI items by id across the whole interface: the lookups the interface singleton offers to the
// application ("the item with id 1234 of type slider"), the cache that maps an item id to the top-level
// container that held it, and the type check every typed lookup shares.
//
// The interface owns one item_finder and passes it its containers at each call (item_finder::sources):
// the top-level containers in drawing order (front-most last), the menu bar, its own contextual menu, the
// status bar, the message boxes and the open pop-up. Order of a lookup: the cache, the top-level
// containers themselves (front to back), the special containers, then the long way (every top-level
// container's id index), which fills the cache and, with "Dev Mode Debug" on, logs a warning at most once a
// second per operation.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/vglui_types.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vesk::vglui {

class item;
class container;

// True when the item is of the type; otherwise false, and with "Dev Mode Debug" on a report through the
// assertion handler at most once every 5 seconds.
bool check_item_type(const item* it, int32_t type);

class item_finder {
public:
    struct sources {
        std::vector<container*> containers;
        container* menu_bar = nullptr;
        container* contextual_menu = nullptr;
        container* status_bar = nullptr;
        std::vector<container*> message_boxes;
        container* pop_up = nullptr;
    };

    // The item with that id (type 0: any type); null for invalid_id or when none.
    item* get_item(const sources& from, int32_t id, int32_t type);
    // The same with a string id that must match too; an item without numeric id is found by its string id.
    item* get_item(const sources& from, int32_t id, const std::string& string_id, int32_t type);
    // get_item without reading or filling the cache.
    item* get_item_uncached(const sources& from, int32_t id, int32_t type);
    // The item inside the top-level container(s) with that id, in list order.
    item* get_item_in_container(const sources& from, int32_t container_id, int32_t item_id, int32_t type);
    // The front-most top-level container with that id.
    container* find_container(const sources& from, int32_t id, int32_t type);
    // The id of the first top-level container holding an item with that id; -1 when none.
    int32_t container_id_of_item(const sources& from, int32_t id);

    const std::map<int32_t, int32_t>& cache() const { return item_container_ids_; }
    void clear_cache() { item_container_ids_.clear(); }

private:
    item* special_containers(const sources& from, int32_t id, const std::string* string_id, int32_t type);
    item* long_way(const sources& from, int32_t id, const std::string* string_id, int32_t type, bool record);
    void warn_long_way(uint64_t& last_warning_ms, int32_t id, int32_t type, const item* found);

    std::map<int32_t, int32_t> item_container_ids_;
    uint64_t last_warning_by_id_ms_ = 0;
    uint64_t last_warning_by_string_id_ms_ = 0;
    uint64_t last_warning_uncached_ms_ = 0;
};

} // namespace vesk::vglui
