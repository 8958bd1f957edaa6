#pragma once

#include "vesk/core/log_manager.h"
#include "vesk/monitoring/section_item.h"

#include <cstdint>
#include <string>

namespace vesk::test {

// How many log entries so far contain the text (the on-screen log keeps them).
inline size_t count_log_entries(const std::string& text)
{
    size_t count = 0;
    for (const log_entry& entry : log_manager::instance()->messages()) {
        if (entry.text.find(text) != std::string::npos)
            ++count;
    }
    return count;
}

// A view item as the recorder sees it.
struct fake_item : monitoring::section_item {
    fake_item(std::string name, uint32_t signature, const fake_item* parent)
        : name_(std::move(name)), signature_(signature), parent_(parent)
    {
    }
    const std::string& item_name() const override { return name_; }
    uint32_t item_signature() const override { return signature_; }
    const monitoring::section_item* parent_item() const override { return parent_; }

    std::string name_;
    uint32_t signature_;
    const fake_item* parent_;
};

} // namespace vesk::test
