#pragma once

// The log lines written since a mark, for tests that check what a component reported.

#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::test {

// Marks the log; lines() answers the texts logged since.
class log_mark {
public:
    log_mark()
    {
        const auto all = log_manager::instance()->messages();
        first_ = all.empty() ? 0 : all.back().id + 1;
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : log_manager::instance()->messages())
            if (entry.id >= first_)
                texts.push_back(entry.text);
        return texts;
    }
    size_t count_containing(const std::string& part) const
    {
        const auto texts = lines();
        return static_cast<size_t>(
            std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != t.npos; }));
    }
    bool any_containing(const std::string& part) const { return count_containing(part) > 0; }

private:
    int64_t first_ = 0;
};

} // namespace vesk::test
