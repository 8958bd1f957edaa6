#include "vesk/show/clip_mappings.h"
#include "vesk/show/layer.h"
#include "vesk/show/sequence.h"
#include "vesk/show/show_data.h"
#include "vesk/show/sub_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::show {
namespace {

// Records what the show asks of the mapping manager, in order.
struct recording_link : mapping_manager_link {
    bool changed = false;
    std::vector<std::string> calls;
    bool get_mappings_changed() override { return changed; }
    void set_mappings_state(const std::string& text, bool state) override
    {
        calls.push_back((state ? "on" : "off") + text);
    }
    void reset_mapping_states() override { calls.push_back("reset"); }
};

struct clip_mappings_fixture : ::testing::Test {
    show_data show;
    recording_link link;
    sequence& seq() { return *show.sequences.sequences.front(); }
    void SetUp() override { set_mapping_manager_link(&link); }
    void TearDown() override { set_mapping_manager_link(nullptr); }
    std::vector<std::string> frame(double seconds)
    {
        link.calls.clear();
        seq().update_clip_mappings(timing::time(seconds * 1e6));
        return link.calls;
    }
};

TEST(clip_mappings, a_clip_key_is_the_id_between_blanks)
{
    EXPECT_EQ(clip_mapping_key(12), "</cid> 12 ");
}

TEST_F(clip_mappings_fixture, mappings_follow_the_play_head_from_clip_to_clip)
{
    layer blank("l", &show);
    sub_sequence& master = *seq().sub_sequences.front();
    layer* l = master.add_layer_copy(blank, -1, true);
    auto first = seq().add_container(l->id, timing::time(10e6), clip_type_media);
    first->duration = timing::time(5e6);
    auto second = seq().add_container(l->id, timing::time(15e6), clip_type_media);
    second->duration = timing::time(5e6);
    const std::string on_first = "on" + clip_mapping_key(first->id);
    const std::string off_first = "off" + clip_mapping_key(first->id);
    const std::string on_second = "on" + clip_mapping_key(second->id);
    const std::string off_second = "off" + clip_mapping_key(second->id);
    using calls = std::vector<std::string>;

    // The base layer's open base clip covers every time: it is switched on with the first frame.
    const calls start = frame(0);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0], "on" + clip_mapping_key(master.layers.front()->containers.front()->id));
    EXPECT_EQ(frame(1), calls{});
    EXPECT_EQ(frame(11), calls{on_first});
    EXPECT_EQ(frame(12), calls{});
    // At the cut the next clip goes on before the last goes off, in the same frame.
    EXPECT_EQ(frame(15), (calls{on_second, off_first}));
    EXPECT_EQ(frame(25), calls{off_second});

    // A frame in which the mapping set changed: everything off, then the clips under the play head on again.
    frame(12);
    link.changed = true;
    const calls changed = frame(12);
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed[0], "reset");
    EXPECT_EQ(changed[2], on_first);
    EXPECT_EQ(seq().mapped_clip_ids.at(l->id), first->id);
}

TEST_F(clip_mappings_fixture, a_removed_layer_leaves_its_last_clip_mappings_alone)
{
    layer blank("l", &show);
    sub_sequence& master = *seq().sub_sequences.front();
    layer* l = master.add_layer_copy(blank, -1, true);
    auto clip = seq().add_container(l->id, timing::time(0), clip_type_media);
    clip->duration = timing::time(5e6);
    frame(1);
    master.remove_layer(l->id);
    EXPECT_EQ(frame(2), std::vector<std::string>{});
}

} // namespace
} // namespace vesk::show
