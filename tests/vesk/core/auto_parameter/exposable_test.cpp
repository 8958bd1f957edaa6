#include "vesk/core/auto_parameter/auto_parameter_scalar.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"
#include "vesk/core/auto_parameter/exposable.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesk {
namespace {

struct recorded {
    int32_t id;
    exposable_callback_event event;
    float value;
};

struct exposable_fixture : ::testing::Test {
    exposable set;
    std::vector<recorded> calls;
    void SetUp() override
    {
        set.callback = [this](auto_parameter* p, exposable_callback_event e) {
            float value = -1;
            if (p->type() == "auto_parameter_float")
                value = static_cast<auto_parameter_float*>(p)->value;
            calls.push_back({p->id, e, value});
        };
    }
};

TEST_F(exposable_fixture, item_ids_follow_the_span_of_each_kind)
{
    set.add_parameter(new auto_parameter_float3("p", 4));
    set.add_parameter(new auto_parameter_float4("q", 10));
    set.add_parameter(new auto_parameter_color_picker("c", 20));
    for (int id : {4, 5, 6})
        EXPECT_EQ(set.get_parameter_by_item_id(id)->id, 4);
    EXPECT_EQ(set.get_parameter_by_item_id(7), nullptr);
    EXPECT_EQ(set.get_parameter_by_item_id(10)->id, 10);
    EXPECT_EQ(set.get_parameter_by_item_id(11), nullptr);
    EXPECT_EQ(set.get_parameter_by_item_id(21), nullptr);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].event, parameter_added);
}

TEST_F(exposable_fixture, duplicate_ids_are_not_added)
{
    EXPECT_TRUE(set.add_parameter(new auto_parameter_float("a", 1)));
    EXPECT_FALSE(set.add_parameter(new auto_parameter_bool("b", 1)));
    EXPECT_EQ(set.parameters.size(), 1u);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(exposable_fixture, setters_check_the_kind_and_notify_on_request)
{
    set.add_parameter(new auto_parameter_float("f", 1, 0.5f));
    set.add_parameter(new auto_parameter_float2("v", 2));
    calls.clear();
    set.set_bool(1, true, true);
    EXPECT_TRUE(calls.empty());
    set.set_float(1, 0.75f, true);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].event, parameter_changed);
    EXPECT_EQ(calls[0].value, 0.75f);
    set.set_float2(3, 7, 8, false);
    EXPECT_EQ(calls.size(), 1u);
    auto* v = static_cast<auto_parameter_float2*>(set.get_parameter_by_item_id(2));
    EXPECT_EQ(v->value[0], 7);
    EXPECT_EQ(v->value[1], 8);
    set.set_float(99, 1, true);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(exposable_fixture, removal_tells_the_listener_first_and_clear_tells_nobody)
{
    set.add_parameter(new auto_parameter_float("f", 1, 0.25f));
    calls.clear();
    set.remove_parameter_by_item_id(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].event, parameter_removed);
    EXPECT_EQ(calls[0].value, 0.25f);
    EXPECT_TRUE(set.parameters.empty());
    set.add_parameter(new auto_parameter_float("g", 2));
    calls.clear();
    set.clear_parameters();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(set.parameters.empty());
}

} // namespace
} // namespace vesk
