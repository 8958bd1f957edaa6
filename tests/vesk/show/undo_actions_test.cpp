#include "editing_support.h"

#include "vesk/core/undo_manager.h"
#include "vesk/show/layer_container_xml.h"
#include "vesk/show/sequence_xml.h"
#include "vesk/show/show_undo_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace vesk::show::test {
namespace {

std::string undo_text(const sequence& source)
{
    std::ostringstream out;
    write_sequence(out, source);
    return out.str();
}

// Empty when equal, else the first differing line of each text (the texts run to thousands of lines).
std::string undo_difference(const std::string& got, const std::string& want)
{
    std::istringstream a(got);
    std::istringstream b(want);
    std::string la;
    std::string lb;
    for (int line = 1;; ++line) {
        const bool more_a = static_cast<bool>(std::getline(a, la));
        const bool more_b = static_cast<bool>(std::getline(b, lb));
        if (!more_a && !more_b)
            return {};
        if (more_a != more_b || la != lb)
            return "line " + std::to_string(line) + ": got \"" + (more_a ? la : "<end>") + "\", want \"" +
                   (more_b ? lb : "<end>") + "\"";
    }
}

struct undo_fixture : editing_fixture {
    undo_fixture()
    {
        undo_manager::instance()->clear();
        layer& row = add_layer();
        layer& other = add_layer();
        clip(row, editing_seconds(1), editing_seconds(2), clip_type_media, true);
        clip(row, editing_seconds(5), editing_seconds(1));
        clip(other, editing_seconds(2), editing_seconds(3), clip_type_media, true);
        first().duration = editing_seconds(60);
    }
    ~undo_fixture() override { undo_manager::instance()->clear(); }
    undo_manager& manager() { return *undo_manager::instance(); }
};

struct undo_edit_case {
    const char* name;
    std::function<void(sequence&)> edit;
};

TEST_F(undo_fixture, each_edit_undoes_to_the_saved_text_and_redoes_to_the_edited_one)
{
    const undo_edit_case cases[] = {
        {"move_selected_starts_to", [](sequence& s) { move_selected_starts_to(s, editing_seconds(7)); }},
        {"trim_selected_ends_to", [](sequence& s) { trim_selected_ends_to(s, editing_seconds(2.5)); }},
        {"trim_selected_containers", [](sequence& s) { trim_selected_containers(s, 3, edge_in_point); }},
        {"duplicate_selection_to_new_layers", [](sequence& s) { duplicate_selection_to_new_layers(s); }},
        {"insert_time",
         [](sequence& s) {
             timing::time amount = editing_seconds(2);
             insert_time(s, editing_seconds(1.5), amount, every_screen, true);
         }},
        {"remove_time",
         [](sequence& s) {
             timing::time amount = editing_seconds(1);
             remove_time(s, editing_seconds(3), amount, every_screen, true);
         }},
    };
    show_edit_undo recorder(show.sequences);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager().clear();
        const std::string saved = undo_text(first());
        c.edit(first());
        const std::string edited = undo_text(first());
        ASSERT_NE(edited, saved);
        ASSERT_EQ(manager().undo_count(), 1u);
        EXPECT_EQ(manager().undo_stack().front()->name(), "modify_sub_sequences_action");
        EXPECT_EQ(manager().undo_stack().front()->description(), c.name);

        manager().undo();
        EXPECT_EQ(undo_difference(undo_text(first()), saved), "");
        ASSERT_EQ(manager().redo_count(), 1u);
        manager().redo();
        EXPECT_EQ(undo_difference(undo_text(first()), edited), "");
        manager().undo();
        EXPECT_EQ(undo_difference(undo_text(first()), saved), "");
    }
}

TEST_F(undo_fixture, nothing_is_recorded_when_recording_is_off_or_the_edit_changes_nothing)
{
    show_edit_undo recorder(show.sequences);
    recorder.set_undo_enabled(false);
    move_selected_starts_to(first(), editing_seconds(9));
    EXPECT_EQ(manager().undo_count(), 0u);

    recorder.set_undo_enabled(true);
    manager().is_enable_ = false;
    move_selected_starts_to(first(), editing_seconds(10));
    manager().is_enable_ = true;
    EXPECT_EQ(manager().undo_count(), 0u);

    // Moving the selection to where it already is.
    move_selected_starts_to(first(), editing_seconds(10));
    EXPECT_EQ(manager().undo_count(), 0u);
}

TEST_F(undo_fixture, the_action_finds_its_sub_sequence_by_sequence_and_screen_after_an_id_change)
{
    show_edit_undo recorder(show.sequences);
    const std::string saved = undo_text(first());
    move_selected_starts_to(first(), editing_seconds(20));
    ASSERT_EQ(manager().undo_count(), 1u);
    master().id += 1000;
    manager().undo();
    // Found by sequence and screen; reading the saved content back sets the saved id again.
    EXPECT_EQ(undo_difference(undo_text(first()), saved), "");
}

TEST_F(undo_fixture, an_action_for_a_missing_sequence_or_of_another_name_does_nothing)
{
    show_edit_undo recorder(show.sequences);
    const std::string saved = undo_text(first());
    auto action = create_modify_sub_sequences_action(recorder, first(), "edit");
    ASSERT_TRUE(action);
    move_selected_starts_to(first(), editing_seconds(30));
    const std::string edited = undo_text(first());

    std::istringstream other("<other_action>\n</other_action>\n");
    undo_action foreign(&recorder, "other_action");
    foreign.set_undo_data(xml_stream::create(other, true));
    apply_modify_sub_sequences_action(show.sequences, foreign);
    EXPECT_FALSE(make_modify_sub_sequences_inverse(recorder, show.sequences, foreign));
    EXPECT_EQ(undo_difference(undo_text(first()), edited), "");

    first().id += 500;
    apply_modify_sub_sequences_action(show.sequences, *action);
    first().id -= 500;
    EXPECT_EQ(undo_difference(undo_text(first()), edited), "");
    apply_modify_sub_sequences_action(show.sequences, *action);
    EXPECT_EQ(undo_difference(undo_text(first()), saved), "");
}

TEST_F(undo_fixture, an_added_layer_undoes_away_and_redoes_back_with_its_ids_at_its_index)
{
    show_edit_undo recorder(show.sequences);
    const std::string saved = undo_text(first());
    layer* added = insert_layer(master(), false);
    ASSERT_TRUE(added);
    clip(*added, editing_seconds(3), editing_seconds(1));
    const int32_t index = static_cast<int32_t>(master().layers.size()) - 1;
    const int32_t id = added->id;
    manager().push_action(create_add_layer_action(recorder, master().id, index, *added, "Insert Layer"));
    const std::string edited = undo_text(first());

    manager().undo();
    EXPECT_EQ(undo_difference(undo_text(first()), saved), "");
    manager().redo();
    ASSERT_EQ(master().layers.size(), size_t(index + 1));
    EXPECT_EQ(master().layers.back()->id, id);
    EXPECT_EQ(master().current_layer_id, id);
    EXPECT_EQ(undo_difference(undo_text(first()), edited), "");

    // At the base layer's place the layer stays; with recording off no action is made.
    auto at_base = create_add_layer_action(recorder, master().id, 0, *master().layers.front(), "base");
    undo_add_layer_action(show.sequences, *at_base);
    EXPECT_EQ(master().layers.size(), size_t(index + 1));
    recorder.set_undo_enabled(false);
    EXPECT_FALSE(create_add_layer_action(recorder, master().id, index, *added, "off"));
}

TEST_F(undo_fixture, a_clip_save_action_restores_the_clip_and_does_nothing_once_the_clip_is_gone)
{
    show_edit_undo recorder(show.sequences);
    layer& row = *master().layers.back();
    auto held = clip(row, editing_seconds(20), editing_seconds(2));
    const std::string saved = undo_text(first());
    std::ostringstream text;
    write_layer_container(text, *held);
    std::istringstream in("<canvas_save_layer_container>\n<sub_sequence_id>\n" + std::to_string(master().id) +
                          "\n</sub_sequence_id>\n<container_id>\n" + std::to_string(held->id) +
                          "\n</container_id>\n<layer_container>\n" + text.str() +
                          "\n</layer_container>\n</canvas_save_layer_container>\n");
    undo_action action(&recorder, "canvas_save_layer_container");
    action.set_undo_data(xml_stream::create(in, true));

    held->start = editing_seconds(30);
    held->duration = editing_seconds(4);
    for (auto& [id, parameter] : held->parameters)
        parameter.changed = false;
    EXPECT_TRUE(apply_clip_save_action(show.sequences, action));
    EXPECT_EQ(undo_difference(undo_text(first()), saved), "");
    for (const auto& [id, parameter] : held->parameters)
        EXPECT_TRUE(parameter.changed) << "parameter " << id;

    ASSERT_TRUE(row.remove_container(held->id));
    EXPECT_FALSE(apply_clip_save_action(show.sequences, action));
}

} // namespace
} // namespace vesk::show::test
