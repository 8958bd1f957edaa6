#pragma once

#include "vesk/core/log_manager.h"

#include <string>

namespace vesk::media::test {

// Counts ERROR entries holding a fragment that were logged after the mark was taken.
class error_log {
public:
    error_log()
    {
        const auto all = log_manager::instance()->messages();
        mark_ = all.empty() ? 0 : all.back().id;
    }
    size_t count(const std::string& fragment = "") const
    {
        size_t n = 0;
        for (const log_entry& entry : log_manager::instance()->messages())
            if (entry.id > mark_ && entry.level == log_level::error && entry.text.find(fragment) != std::string::npos)
                ++n;
        return n;
    }
    std::string module_of(const std::string& fragment) const
    {
        for (const log_entry& entry : log_manager::instance()->messages())
            if (entry.id > mark_ && entry.text.find(fragment) != std::string::npos)
                return entry.module;
        return "";
    }

private:
    int64_t mark_ = 0;
};

} // namespace vesk::media::test
