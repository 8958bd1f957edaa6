#pragma once

#include "vesk/core/log_manager.h"

#include <string>

namespace vesk::color::test {

// How many assertion reports with this expression text the on-screen log holds.
inline int assertion_reports(const std::string& expression)
{
    int count = 0;
    for (const auto& entry : log_manager::instance()->messages())
        if (entry.text.find("VESK_ASSERT") != std::string::npos &&
            entry.text.find("Assertion: " + expression + "\n") != std::string::npos)
            ++count;
    return count;
}

} // namespace vesk::color::test
