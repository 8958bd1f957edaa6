#include "vesk/core/auto_parameter/auto_parameter_choice.h"
#include "vesk/core/auto_parameter/auto_parameter_scalar.h"
#include "vesk/mapping/external_event_data.h"

#include <gtest/gtest.h>

namespace vesk::mapping {
namespace {

TEST(external_event_data, typed_lookups_check_the_kind)
{
    auto_parameter_int count("n", 1, 3);
    auto_parameter_float gain("g", 2);
    auto_parameter_selection mode("m", 3);
    auto_parameter_text label("t", 4, "x");
    external_event_data event;
    event.parameters = {{1, &count}, {2, &gain}, {3, &mode}, {4, &label}};
    EXPECT_EQ(event.get_int_parameter(1), &count);
    EXPECT_EQ(event.get_int_parameter(2), nullptr);
    EXPECT_EQ(event.get_selection_parameter(3), &mode);
    EXPECT_EQ(event.get_text_parameter(4), &label);
    EXPECT_EQ(event.get_text_parameter(5), nullptr);
}

} // namespace
} // namespace vesk::mapping
