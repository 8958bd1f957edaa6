#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace vesk::system {

// An ordered map with the mutex that guards it. Copies share the mutex, so every copy of one
// locked_map is guarded by the same lock.
// Threads: any thread that holds *mutex while it touches map.
template <class Key, class Value>
struct locked_map {
    std::map<Key, Value> map;
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
};

} // namespace vesk::system
