// Clip keyframes: the parameter table, the parameter set of each clip type, interpolation at any time, key
// creation with automatic handles, and the key edits of the keyframe editor.

#include "tests/support/test_support.h"
#include "tests/vesk/show/state_test_support.h"
#include "vesk/show/keyframe.h"
#include "vesk/show/keyframe_parameter_table.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

namespace vesk::show {
namespace {

timing::time frames(int64_t count)
{
    timing::time t;
    t.set_frames(count);
    return t;
}

// 25 frames per second: a frame is 40 ms, so every frame time is a whole number of microseconds.
class Keyframes : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_rate_ = timing::get_frame_rate_or_default();
        timing::set_frame_rate(25000);
        clip.start = frames(100);
    }
    void TearDown() override { timing::set_frame_rate(saved_rate_); }

    // A key at frame (relative to the clip start) with a value, an interpolation and flat handles.
    container_keyframe* key(int64_t id, int64_t frame, double value, int32_t interpolation)
    {
        container_keyframe* k = clip.add_keyframe(clip.start + frames(frame), id);
        EXPECT_NE(k, nullptr) << "frame " << frame;
        if (k == nullptr)
            return nullptr;
        k->set_value(value);
        k->set_interpolation(interpolation);
        k->set_ease_in({-1, 0});
        k->set_ease_out({1, 0});
        return k;
    }

    double value_at(int64_t id, double frame)
    {
        const auto v = clip.get_keyframe_value(id, clip.start + timing::time(frame * 40000.0));
        EXPECT_TRUE(v.has_value()) << "frame " << frame;
        return v.value_or(-999.0);
    }

    layer_container clip;
    int64_t saved_rate_ = 0;
};

TEST(KeyframeTable, HoldsTheBuiltInParametersInOrder)
{
    const auto& table = keyframe_parameter_table::instance();
    ASSERT_EQ(table.entries().size(), 53u);
    EXPECT_EQ(table.entries().front().id, 147);
    EXPECT_EQ(table.entries().back().name, "center y");
    const auto* blend = table.find(4);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->name, "blend mode");
    EXPECT_EQ(blend->min, 1);
    EXPECT_EQ(blend->max, 25);
    EXPECT_EQ(table.find("position x")->range_high, 100);
    EXPECT_EQ(table.find("crop right")->default_value, 1);
    for (const int64_t missing : {12, 13, 16, 17, 19})
        EXPECT_EQ(table.find(missing), nullptr) << missing;
    EXPECT_EQ(table.find("no such parameter"), nullptr);
    EXPECT_TRUE(is_effect_parameter_id(20) && is_effect_parameter_id(119) && is_effect_parameter_id(500));
    EXPECT_FALSE(is_effect_parameter_id(120) || is_effect_parameter_id(499) || is_effect_parameter_id(10000000));
}

// Clips are made and read on several threads at once; the table's first build must give every one of them
// the same whole table. The table of this process is built already, so the first build is raced in fresh
// processes of this program (the unguarded build gave two tables in most of them).
TEST(KeyframeTable, FirstUseFromManyThreadsSeesOneWholeTable)
{
    if (std::getenv("VESK_KEYFRAME_TABLE_RACE") != nullptr) {
        constexpr int threads = 8;
        std::barrier start(threads);
        std::vector<const keyframe_parameter_table*> seen(threads);
        std::vector<size_t> sizes(threads);
        std::vector<std::thread> workers;
        for (int k = 0; k < threads; ++k)
            workers.emplace_back([&, k] {
                start.arrive_and_wait();
                layer_container clip; // builds the common parameters from the table
                seen[k] = &keyframe_parameter_table::instance();
                sizes[k] = clip.parameters.size();
            });
        for (auto& worker : workers)
            worker.join();
        for (int k = 0; k < threads; ++k) {
            EXPECT_EQ(seen[k], seen[0]);
            EXPECT_EQ(sizes[k], 30u);
        }
        return;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (int run = 0; run < 8; ++run)
        EXPECT_EQ(vesk::test::run_command("VESK_KEYFRAME_TABLE_RACE=1 '" + self +
                                          "' --gtest_filter=KeyframeTable.FirstUseFromManyThreadsSeesOneWholeTable "
                                          ">/dev/null 2>&1"),
                  0)
            << "run " << run;
}

TEST_F(Keyframes, EachClipTypeHasItsParameterSet)
{
    std::set<int64_t> common;
    for (int64_t id = 0; id <= 5; ++id)
        common.insert(id);
    for (int64_t id = 121; id <= 143; ++id)
        common.insert(id);
    common.insert(145);
    const auto ids = [&] {
        std::set<int64_t> out;
        for (const auto& [id, parameter] : clip.parameters)
            out.insert(id);
        return out;
    };
    EXPECT_EQ(ids(), common);
    for (const auto& [id, parameter] : clip.parameters) {
        EXPECT_TRUE(parameter.changed && parameter.visible && !parameter.enabled) << id;
        EXPECT_TRUE(parameter.default_key.is_default) << id;
        EXPECT_EQ(parameter.default_key.get_value(), parameter.default_value) << id;
    }

    const struct {
        int32_t type;
        std::set<int64_t> added;
    } rows[] = {{clip_type_media, {8, 9, 10, 11, 146, 14, 15, 18}},
                {clip_type_fx_stack, {7, 144, 9}},
                {clip_type_virtual_projector, {144}},
                {clip_type_fx_graph, {7, 144, 9}},
                {clip_type_composition, {9, 15, 18}},
                {clip_type_cue, {}}};
    for (const auto& row : rows) {
        clip.set_clip_type(row.type);
        auto expected = common;
        expected.insert(row.added.begin(), row.added.end());
        EXPECT_EQ(ids(), expected) << "type " << row.type;
    }

    // Leaving a type destroys the keys of its own parameters; the list stays, empty.
    clip.set_clip_type(clip_type_media);
    ASSERT_NE(clip.add_keyframe(clip.start + frames(5), 15), nullptr);
    ASSERT_NE(clip.add_keyframe(clip.start + frames(5), 0), nullptr);
    clip.set_clip_type(clip_type_cue);
    EXPECT_EQ(clip.find_keyframe_parameter(15), nullptr);
    ASSERT_EQ(clip.keyframes.count(15), 1u);
    EXPECT_TRUE(clip.keyframes[15].empty());
    EXPECT_EQ(clip.keyframes[0].size(), 1u);
}

// Keys (relative frame, value, interpolation) of opacity, and the value at a relative frame position.
TEST_F(Keyframes, ValueAtAnyTime)
{
    struct key_row {
        int64_t frame;
        double value;
        int32_t interpolation;
    };
    const struct {
        const char* name;
        std::vector<key_row> keys;
        double at;
        double expected;
        double first_out = 0; // value offsets of the first key's out-handle and the second key's in-handle
        double second_in = 0;
    } rows[] = {
        {"linear halfway", {{10, 0, 0}, {20, 10, 0}}, 15, 5},
        {"linear to a hundredth of a frame", {{10, 0, 0}, {20, 10, 0}}, 12.5, 2.5},
        {"curve with flat handles, a quarter in", {{10, 0, 1}, {20, 10, 1}}, 12.5, 1.5625},
        {"curve through the handles' value offsets", {{10, 0, 1}, {20, 10, 1}}, 12.5, 2.6875, 4, -4},
        {"linear then curve is a curve", {{10, 0, 0}, {20, 10, 1}}, 12.5, 1.5625},
        {"hold keeps the previous value", {{10, 3, 2}, {20, 8, 0}}, 19.9, 3},
        {"hold reaches the next key on its frame", {{10, 3, 2}, {20, 8, 0}}, 20, 8},
        {"exactly on a key", {{10, 4, 1}, {20, 8, 1}}, 10, 4},
        {"after the last key", {{10, 4, 1}, {20, 8, 1}}, 500, 8},
        {"before the first key: from the default key (1 at the start)", {{10, 0.25, 0}}, 0.5, 0.9625},
    };
    for (const auto& row : rows) {
        clip.clear_keyframes(all_parameters);
        clip.set_default_keyframe_value(5, 1.0);
        clip.find_keyframe_parameter(5)->default_key.set_interpolation(interpolation_linear);
        for (const auto& k : row.keys)
            key(5, k.frame, k.value, k.interpolation);
        if (row.keys.size() == 2) {
            clip.keyframes[5][0]->set_ease_out({5, row.first_out});
            clip.keyframes[5][1]->set_ease_in({-5, row.second_in});
        }
        EXPECT_DOUBLE_EQ(value_at(5, row.at), row.expected) << row.name;
    }
}

TEST_F(Keyframes, ValuesAroundTheClip)
{
    clip.duration = frames(50);
    clip.set_default_keyframe_value(5, 0.75);
    // No keys: the default value at the start and inside the clip.
    EXPECT_EQ(value_at(5, 0), 0.75);
    EXPECT_EQ(value_at(5, 20), 0.75);
    key(5, 10, 0.5, 0);
    // Before the start: the default key, the next key of the clip.
    EXPECT_EQ(clip.get_keyframe_value(5, frames(10)).value_or(-1), 0.75);
    EXPECT_EQ(clip.find_keyframe_at(frames(10), 5), nullptr);
    // At start + duration keys are still found; after the end only the neighbours apply.
    key(5, 50, 0.25, 0);
    EXPECT_EQ(value_at(5, 50), 0.25);
    EXPECT_EQ(clip.find_keyframe_at(clip.start + frames(60), 5), nullptr);
    EXPECT_EQ(value_at(5, 60), 0.25);
    // An unknown parameter has no value.
    EXPECT_FALSE(clip.get_keyframe_value(77, clip.start + frames(5)).has_value());
}

TEST_F(Keyframes, TwoKeysOnOneFrameGiveThePreviousValue)
{
    key(5, 10, 0.2, 0);
    // A second key 10 microseconds later, on the same frame.
    auto* second = clip.add_keyframe(clip.start + frames(10) + timing::time(10.0), 5);
    ASSERT_NE(second, nullptr);
    second->set_value(0.9);
    second->set_interpolation(0);
    EXPECT_EQ(clip.get_keyframe_value(5, clip.start + frames(10) + timing::time(5.0)).value_or(-1), 0.2);
}

// Blend mode, play mode and scaling quality take the previous key's value, never an interpolated one; flags
// the previous key's value above 0.5; the other targets the interpolated value.
TEST_F(Keyframes, ApplyHoldsTheIntegerAndFlagParameters)
{
    clip.set_clip_type(clip_type_fx_stack); // with scaling quality (144) and free run (9)
    for (const int64_t id : {4, 144, 5, 9})
        clip.set_keyframe_parameter_enabled(id, true);
    key(4, 10, 2, 0);
    key(4, 20, 6, 0);
    key(144, 10, 0, 0);
    key(144, 20, 2, 0);
    key(5, 10, 0, 0);
    key(5, 20, 1, 0);
    key(9, 10, 0.4, 0);
    key(9, 20, 1, 0);
    const timing::time at = clip.start + frames(15);
    EXPECT_EQ(clip.get_keyframe_value(4, at).value_or(0), 4.0); // the value itself interpolates
    for (const int64_t id : {4, 144, 5, 9})
        clip.apply_keyframe_parameter(*clip.find_keyframe_parameter(id), at);
    EXPECT_EQ(clip.blend_mode, 2);
    EXPECT_EQ(clip.scaling_quality, 0);
    EXPECT_DOUBLE_EQ(clip.opacity, 0.5);
    EXPECT_FALSE(clip.free_run); // 0.4 held, though the interpolated value is 0.7

    // A parameter that is not enabled keeps its default key's value.
    clip.set_keyframe_parameter_enabled(5, false);
    clip.set_default_keyframe_value(5, 0.3);
    clip.apply_keyframe_parameter(*clip.find_keyframe_parameter(5), at);
    EXPECT_EQ(clip.opacity, 0.3);

    clip.set_clip_type(clip_type_media);
    clip.set_keyframe_parameter_enabled(18, true);
    key(18, 10, 1, 1);
    key(18, 20, 2, 1);
    clip.apply_keyframe_parameter(*clip.find_keyframe_parameter(18), clip.start + frames(19));
    EXPECT_EQ(clip.play_mode, 1);
    clip.play_mov_changed = false;
    clip.set_default_keyframe_value(8, 1);
    clip.apply_keyframe_parameter(*clip.find_keyframe_parameter(8), at);
    EXPECT_TRUE(clip.play_mov);
    EXPECT_TRUE(clip.play_mov_changed);
}

TEST_F(Keyframes, AddingKeys)
{
    // At the start: the default key; inside the start's frame: none; an unknown parameter: none.
    EXPECT_EQ(clip.add_keyframe(clip.start, 5), &clip.find_keyframe_parameter(5)->default_key);
    EXPECT_EQ(clip.add_keyframe(clip.start + timing::time(1000.0), 5), nullptr);
    EXPECT_EQ(clip.add_keyframe(clip.start + frames(5), 77), nullptr);
    EXPECT_EQ(clip.add_keyframe(clip.start - frames(5), 5), nullptr);

    // Midway between two keys 60 frames apart: handles a third of the way, -20 and 20 frames.
    key(0, 10, 0.0, 1);
    key(0, 70, 1.0, 1);
    auto* middle = clip.add_keyframe(clip.start + frames(40), 0);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->get_ease_in().first, -20);
    EXPECT_EQ(middle->get_ease_out().first, 20);
    EXPECT_EQ(middle->get_interpolation(), interpolation_curve);
    EXPECT_DOUBLE_EQ(middle->get_value(), 0.5);
    EXPECT_DOUBLE_EQ(middle->get_ease_out().second, -middle->get_ease_in().second);
    // The same time again: the same key.
    EXPECT_EQ(clip.add_keyframe(clip.start + frames(40), 0), middle);

    // 30 frames after the last key: its value, handles (-11, 0) and (11, 0).
    auto* after = clip.add_keyframe(clip.start + frames(100), 0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->get_value(), 1.0);
    EXPECT_EQ(after->get_ease_in(), (key_handle{-11, 0}));
    EXPECT_EQ(after->get_ease_out(), (key_handle{11, 0}));

    // The list stays sorted by time.
    auto* early = clip.add_keyframe(clip.start + frames(2), 0);
    ASSERT_NE(early, nullptr);
    const auto& list = clip.keyframes[0];
    for (size_t k = 1; k < list.size(); ++k)
        EXPECT_LT(list[k - 1]->get_time(), list[k]->get_time());
    EXPECT_EQ(list.front().get(), early);
}

TEST_F(Keyframes, ClearingAndShifting)
{
    clip.set_default_keyframe_value(1, 0.1);
    key(1, 5, 0.0, 0);
    key(1, 10, 1.0, 0);
    key(1, 20, 2.0, 0);
    clip.find_keyframe_parameter(1)->changed = false;
    clip.clear_keyframes(all_parameters);
    EXPECT_TRUE(clip.keyframes.empty());
    EXPECT_EQ(clip.get_default_keyframe_value(1), 0.1);
    EXPECT_TRUE(clip.find_keyframe_parameter(1)->changed);

    // Backward by 10 frames: the first 10 frames' keys go, the value at frame 10 becomes the default.
    key(1, 5, 0.0, 0);
    key(1, 15, 1.0, 0);
    key(1, 25, 3.0, 0);
    clip.shift_keyframes(1, false, frames(10));
    ASSERT_EQ(clip.keyframes[1].size(), 2u);
    EXPECT_EQ(clip.keyframes[1][0]->get_time(), frames(5));
    EXPECT_EQ(clip.keyframes[1][1]->get_time(), frames(15));
    EXPECT_DOUBLE_EQ(clip.get_default_keyframe_value(1), 0.5);
    // Forward: every key moves, the default stays.
    clip.shift_keyframes(all_parameters, true, frames(4));
    EXPECT_EQ(clip.keyframes[1][0]->get_time(), frames(9));
    EXPECT_DOUBLE_EQ(clip.get_default_keyframe_value(1), 0.5);
}

TEST_F(Keyframes, ModifiedParametersAndGroups)
{
    test::log_mark mark;
    EXPECT_FALSE(clip.is_keyframe_parameter_modified(134));
    clip.set_default_keyframe_value(134, 0.2); // crop left, disabled: its default counts
    EXPECT_TRUE(clip.is_keyframe_parameter_modified(134));
    EXPECT_TRUE(is_parameter_group_modified(&clip, parameter_group_crop));
    EXPECT_FALSE(is_parameter_group_modified(&clip, parameter_group_blending));
    EXPECT_FALSE(is_parameter_group_modified(nullptr, parameter_group_crop));
    EXPECT_FALSE(is_parameter_group_modified(&clip, 7));
    // Enabled without keys: not modified, whatever its default.
    clip.set_keyframe_parameter_enabled(134, true);
    EXPECT_FALSE(clip.is_keyframe_parameter_modified(134));
    key(134, 5, 0.5, 1);
    EXPECT_TRUE(clip.is_keyframe_parameter_modified(134));
    // A missing parameter is reported and not modified.
    EXPECT_FALSE(clip.is_keyframe_parameter_modified(77));
    EXPECT_TRUE(mark.any_containing("kfi != 0"));
    clip.set_default_keyframe_value(77, 1);
    EXPECT_TRUE(mark.any_containing("dkf != 0"));
}

TEST_F(Keyframes, SelectionMoveReplaceAndVisibility)
{
    auto* a = key(2, 10, 1.0, 1);
    auto* b = key(2, 20, 2.0, 1);
    auto& default_key = clip.find_keyframe_parameter(2)->default_key;
    default_key.selected = true;
    b->selected = true;
    EXPECT_EQ(clip.get_selected_keyframes(), (std::vector<container_keyframe*>{&default_key, b}));
    // Two selected: nothing moves.
    clip.move_selected_keyframe(clip.start + frames(5));
    EXPECT_EQ(b->get_time(), frames(20));
    // The default key alone: nothing moves either.
    b->selected = false;
    clip.move_selected_keyframe(clip.start + frames(5));
    EXPECT_TRUE(default_key.get_time().is_zero());
    // One key: moved and its list re-sorted.
    default_key.selected = false;
    b->selected = true;
    b->changed = false;
    clip.move_selected_keyframe(clip.start + frames(5));
    EXPECT_EQ(b->get_time(), frames(5));
    EXPECT_TRUE(b->changed);
    EXPECT_EQ(clip.keyframes[2].front().get(), b);
    // Another current parameter: no single selected key.
    clip.current_parameter = 3;
    EXPECT_EQ(clip.get_single_selected_keyframe(), nullptr);
    clip.current_parameter = all_parameters;

    // Hiding deselects the default key and every key of the parameter.
    default_key.selected = true;
    a->selected = true;
    clip.set_keyframe_parameter_visible(2, false);
    EXPECT_FALSE(default_key.selected || a->selected || b->selected);
    EXPECT_FALSE(clip.is_keyframe_parameter_visible(2));

    // Replacing: the key at q's time takes q's fields but keeps its default flag.
    container_keyframe q;
    q.set_parameter_id(2);
    q.set_time(frames(10));
    q.set_value(7.0);
    q.set_interpolation(interpolation_hold);
    q.is_default = true;
    a->changed = false;
    clip.replace_keyframe(q);
    EXPECT_EQ(a->get_value(), 7.0);
    EXPECT_EQ(a->get_interpolation(), interpolation_hold);
    EXPECT_FALSE(a->is_default);
    EXPECT_TRUE(a->changed);

    EXPECT_TRUE(clip.has_pending_changes(2));
    clip.find_keyframe_parameter(3)->changed = false;
    EXPECT_FALSE(clip.has_pending_changes(3));
    clip.set_keyframe_parameter_enabled(3, true);
    clip.set_keyframe_parameter_enabled(1, true);
    EXPECT_EQ(clip.get_enabled_parameter_ids(), (std::vector<int64_t>{1, 3}));
}

TEST_F(Keyframes, ApplyingACurveReplacesTheKeys)
{
    key(0, 10, 0.9, 1)->selected = true;
    key(0, 30, 0.1, 1);
    clip.set_animation_setting(0, 2, false);
    const int64_t s = 100; // the clip start's frame
    clip.apply_curve(0, {{s, 0.2, {s - 3, 0.2}, {s + 3, 0.4}, 0},
                         {s + 20, 0.8, {s + 15, 0.7}, {s + 25, 0.9}, 2},
                         {s + 40, 0.6, {s + 35, 0.6}, {s + 45, 0.6}, 1}});
    const auto& d = clip.find_keyframe_parameter(0)->default_key;
    EXPECT_EQ(d.get_value(), 0.2);
    EXPECT_EQ(d.get_interpolation(), 0);
    EXPECT_EQ(d.get_ease_in().first, -3);
    EXPECT_DOUBLE_EQ(d.get_ease_out().second, 0.2);
    ASSERT_EQ(clip.keyframes[0].size(), 2u);
    EXPECT_EQ(clip.keyframes[0][0]->get_time(), frames(20));
    EXPECT_EQ(clip.keyframes[0][0]->get_interpolation(), interpolation_hold);
    EXPECT_EQ(clip.keyframes[0][0]->get_ease_in(), (key_handle{-5, 0.7 - 0.8}));
    EXPECT_EQ(clip.keyframes[0][1]->get_value(), 0.6);
    EXPECT_EQ(clip.get_animation_setting(0), std::make_pair(-1, true));
    EXPECT_TRUE(clip.get_selected_keyframes().empty());
}

TEST_F(Keyframes, ACopyOwnsItsKeys)
{
    key(3, 10, 2.0, 2);
    clip.set_keyframe_parameter_enabled(3, true);
    const layer_container copy(clip);
    ASSERT_EQ(copy.keyframes.at(3).size(), 1u);
    EXPECT_NE(copy.keyframes.at(3)[0].get(), clip.keyframes[3][0].get());
    EXPECT_EQ(copy.keyframes.at(3)[0]->get_value(), 2.0);
    EXPECT_TRUE(copy.is_keyframe_parameter_enabled(3));
    clip.keyframes[3][0]->set_value(5.0);
    EXPECT_EQ(copy.keyframes.at(3)[0]->get_value(), 2.0);
}

TEST_F(Keyframes, PreviousKeyTimeOfAScreen)
{
    sub_sequence screen("S", 1, 0, nullptr);
    layer source("L", nullptr);
    layer* row = screen.add_layer_copy(source, -1, false);
    ASSERT_NE(row, nullptr);
    auto a = std::make_shared<layer_container>();
    a->start = frames(100);
    a->add_keyframe(frames(110), 0);
    auto b = std::make_shared<layer_container>();
    b->start = frames(200);
    b->add_keyframe(frames(230), 5);
    row->insert_container(a);
    row->insert_container(b);
    EXPECT_EQ(screen.previous_keyframe_time(frames(250), false), frames(230));
    // Inside the last clip before its first key: its default keys, at its start.
    EXPECT_EQ(screen.previous_keyframe_time(frames(220), false), frames(200));
    a->selected = true;
    EXPECT_EQ(screen.previous_keyframe_time(frames(250), true), frames(110));
    EXPECT_EQ(screen.previous_keyframe_time(frames(50), false), timing::time());
}

TEST(ContainerKeyframe, SettersFlagOnlyRealChanges)
{
    container_keyframe k;
    k.set_value(0.0);
    k.set_time(timing::time(0.4));
    k.set_parameter_id(19);
    k.set_interpolation(1);
    k.set_ease_in({-1, 0});
    EXPECT_FALSE(k.changed);
    k.set_value(std::nan(""));
    EXPECT_TRUE(k.changed);
    k.changed = false;
    k.set_value(std::nan("")); // a NaN never equals itself
    EXPECT_TRUE(k.changed);

    container_keyframe a;
    container_keyframe b;
    b.set_value(1e-17);
    b.set_time(timing::time(0.9));
    EXPECT_TRUE(same_key(a, b));
    b.set_string_value("x");
    EXPECT_FALSE(same_key(a, b));

    container_keyframe h;
    h.set_ease_in({0.5, 2});
    h.set_ease_out({-3, 1});
    h.clamp_handles();
    EXPECT_EQ(h.get_ease_in(), (key_handle{-1, 2}));
    EXPECT_EQ(h.get_ease_out(), (key_handle{1, 1}));
}

} // namespace
} // namespace vesk::show
