#pragma once

#include <cstdint>
#include <string>

namespace vesk::monitoring {

// A section as the monitoring view lists it, seen by the recorder: its name, signature and the item above
// it. The view's root item has no parent; its children are the threads.
class section_item {
public:
    virtual ~section_item() = default;
    virtual const std::string& item_name() const = 0;
    virtual uint32_t item_signature() const = 0;
    virtual const section_item* parent_item() const = 0;
};

} // namespace vesk::monitoring
