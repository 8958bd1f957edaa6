#include "editing_support.h"
#include "vesk/show/clip_dependencies.h"

#include <functional>
#include <string>

namespace vesk::show::test {
namespace {

using editing_dependencies = editing_fixture;

TEST(editing_references, each_clip_type_refers_through_its_own_fields_and_every_type_through_alpha_transfer)
{
    struct reference_case {
        std::string what;
        int32_t type;
        std::function<void(layer_container&)> set;
        bool refers_7;
    };
    const reference_case cases[] = {
        {"fx stack second source", clip_type_fx_stack, [](auto& c) { c.state.fx_src_2 = 7; }, true},
        {"proxy source", clip_type_proxy, [](auto& c) { c.state.fx_src_1 = 7; }, true},
        {"proxy second source unused", clip_type_proxy, [](auto& c) { c.state.fx_src_2 = 7; }, false},
        {"virtual projector", clip_type_virtual_projector, [](auto& c) { c.state.fx_src_1 = 7; }, true},
        {"particle texture", clip_type_particle_system, [](auto& c) { c.state.particle_system.texture_sources[2] = 7; },
         true},
        {"graph source", clip_type_fx_graph, [](auto& c) { c.state.fx_graph_source.sources[11] = 7; }, true},
        {"media ignores fx source", clip_type_media, [](auto& c) { c.state.fx_src_1 = 7; }, false},
        {"media alpha transfer", clip_type_media, [](auto& c) { c.state.alpha_transfer.source_layer = 7; }, true},
    };
    for (const auto& c : cases) {
        layer_container clip;
        clip.set_clip_type(c.type);
        c.set(clip);
        EXPECT_EQ(references_layer(clip, 7), c.refers_7) << c.what;
        EXPECT_FALSE(references_layer(clip, 8)) << c.what;
    }
    layer_container proxy;
    proxy.set_clip_type(clip_type_proxy);
    proxy.state.fx_src_1 = 7;
    proxy.state.alpha_transfer.source_layer = 9;
    EXPECT_TRUE(references_layer(proxy, 7));
    EXPECT_TRUE(references_layer(proxy, 9));
    // -1 is "no layer", never a reference.
    layer_container none;
    EXPECT_FALSE(references_layer(none, -1));
}

TEST_F(editing_dependencies, a_clip_is_used_by_the_clips_that_refer_to_its_layer_while_they_overlap)
{
    struct overlap_case {
        double user_start;
        double user_length; // 0: open
        double source_start;
        double source_length;
        bool used;
    };
    const overlap_case cases[] = {
        {15, 15, 10, 10, true}, {20, 10, 10, 10, false}, // 20 s is not before 20 s
        {5, 5, 10, 10, false},  {40, 5, 10, 0, true},    // an open source clip never ends
        {40, 0, 10, 10, false}, {5, 0, 10, 10, true},    // an open user from before the source
    };
    for (const auto& c : cases) {
        show_data local;
        auto& seq = *local.sequences.sequences.front();
        auto& sub = *seq.sub_sequences.front();
        auto& source_row = *insert_layer(sub, false);
        auto& user_row = *insert_layer(sub, false);
        auto source = clip(sub, source_row, editing_seconds(c.source_start), editing_seconds(c.source_length),
                           clip_type_fx_stack);
        auto user = clip(sub, user_row, editing_seconds(c.user_start), editing_seconds(c.user_length), clip_type_proxy);
        user->state.fx_src_1 = source_row.id;
        EXPECT_EQ(is_container_layer_used(seq, source), c.used) << c.user_start << " " << c.user_length;
        const auto users = get_containers_using_layer_of(seq, source);
        EXPECT_EQ(users.size(), c.used ? 1u : 0u);
        // The user's own layer is nobody's source.
        EXPECT_FALSE(is_container_layer_used(seq, user));
    }
    EXPECT_FALSE(is_container_layer_used(first(), nullptr));
    auto stray = std::make_shared<layer_container>();
    EXPECT_FALSE(is_container_layer_used(first(), stray));
}

TEST_F(editing_dependencies, a_planned_move_changes_sources_only_when_it_changes_a_used_layer_position)
{
    auto& source_row = add_layer();
    auto& user_row = add_layer();
    auto& spare_row = add_layer();
    auto source = clip(source_row, editing_seconds(0), editing_seconds(10), clip_type_media, true);
    auto user = clip(user_row, editing_seconds(5), editing_seconds(10), clip_type_proxy);
    user->state.fx_src_1 = source_row.id;
    EXPECT_TRUE(selection_move_changes_sources(first(), source_row.id, spare_row.id, false));
    EXPECT_FALSE(selection_move_changes_sources(first(), source_row.id, spare_row.id, true));
    EXPECT_FALSE(selection_move_changes_sources(first(), source_row.id, source_row.id, false));
    EXPECT_FALSE(selection_move_changes_sources(first(), source_row.id, 424242, false)); // no such destination
    // Onto the base layer, position 0 counts as 1: the selection on layer 1 stays where it is.
    ASSERT_EQ(master().get_layer_index(source_row.id), 1);
    EXPECT_FALSE(selection_move_changes_sources(first(), source_row.id, master().layers[0]->id, false));
    EXPECT_TRUE(selection_move_changes_sources(first(), user_row.id, master().layers[0]->id, false));

    // Onto another screen, which is minimized: it opens even though nothing is used there.
    auto* screen = first().create_sub_sequence(4);
    auto& screen_row = add_layer(*screen);
    screen->minimized = true;
    user->state.fx_src_1 = -1;
    EXPECT_FALSE(selection_move_changes_sources(first(), source_row.id, screen_row.id, false));
    EXPECT_FALSE(screen->minimized);

    // A selection spread over two screens never reports a change.
    user->state.fx_src_1 = source_row.id;
    clip(*screen, screen_row, editing_seconds(0), editing_seconds(1), clip_type_media, true);
    EXPECT_FALSE(selection_move_changes_sources(first(), source_row.id, spare_row.id, false));
}

} // namespace
} // namespace vesk::show::test
