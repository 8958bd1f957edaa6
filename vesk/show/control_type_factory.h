#pragma once

// control_type_factory: the DMX control types that fixtures can drive, by category. A category's key is the
// one-at-a-time hash of its name; within a category an id is unique. The show registers its "Media" and
// "Timeline" categories; patching and channel decoding come with the DMX manager.
//
// Threads: main thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vesk::show {

// Jenkins' one-at-a-time hash, each character taken as a signed byte.
uint32_t one_at_a_time_hash(const std::string& text);

struct dmx_value {
    int32_t channel = 0;
    int32_t channel_fine = 1;
    int32_t depth = 1;
    double value = 0.0;
    double min_value = 0.0;
    double max_value = 1.0;
    bool is_inverted = false;
};

struct control_type {
    std::string name;
    dmx_value value;
    uint32_t key = 0;
    int32_t id = 0;
    std::string cn; // group label
};

class control_type_factory {
public:
    // Stores the name under its key; returns the key.
    uint32_t register_category(const std::string& name);
    // Appends to the category of type.key; an id already there is reported and not added.
    bool add_control_type(const control_type& type);
    const std::vector<control_type>& get_control_types(uint32_t key) const;
    std::string get_category_name(uint32_t key) const;
    void clear();

private:
    std::map<uint32_t, std::string> categories_;
    std::map<uint32_t, std::vector<control_type>> control_types_;
};

} // namespace vesk::show
