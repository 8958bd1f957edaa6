#pragma once

// What the record and legacy-section tests share: counting the log entries (assertion reports, refusals)
// that one piece of reading produced, and writing a record to text.
#include "vesk/core/log_manager.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace sorvel::records_test {

// Counts the log entries made after its construction whose text holds a fragment.
class log_since {
public:
    log_since()
    {
        const auto all = vesk::log_manager::instance()->messages();
        mark_ = all.empty() ? 0 : all.back().id;
    }
    size_t count(const std::string& fragment = "") const
    {
        size_t n = 0;
        for (const vesk::log_entry& entry : vesk::log_manager::instance()->messages())
            if (entry.id > mark_ && entry.text.find(fragment) != std::string::npos)
                ++n;
        return n;
    }
    size_t asserts() const { return count("VESK_ASSERT"); }

private:
    int64_t mark_ = 0;
};

template <class T>
std::string written(const T& record)
{
    std::ostringstream out;
    record.write_xml(out);
    return out.str();
}

} // namespace sorvel::records_test
