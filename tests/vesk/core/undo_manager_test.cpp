#include "vesk/core/log_manager.h"
#include "vesk/core/undo_manager.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk {
namespace {

// Counts entries containing a fragment logged after the mark was taken (all levels but debug).
class log_since {
public:
    log_since()
    {
        const auto all = log_manager::instance()->messages();
        mark_ = all.empty() ? 0 : all.back().id;
    }
    size_t count(const std::string& fragment = "") const
    {
        size_t n = 0;
        for (const log_entry& entry : log_manager::instance()->messages())
            if (entry.id > mark_ && entry.text.find(fragment) != std::string::npos)
                ++n;
        return n;
    }

private:
    int64_t mark_ = 0;
};

// An editing module whose state is one text; its actions carry the old and new text.
class text_editor : public undoable_object {
public:
    explicit text_editor(std::string name) : name_(std::move(name)) {}

    std::string name() const override { return name_; }
    std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override
    {
        auto inverse = std::make_unique<undo_action>(this, action.name(), "inverse of " + action.description());
        inverse->set_undo_data(action.redo_data());
        inverse->set_redo_data(action.undo_data());
        return inverse;
    }
    void undo(const undo_action& action) override
    {
        action.undo_data()->get_value("text", text);
        if (push_while_applying)
            undo_manager::instance()->push_action(std::make_unique<undo_action>(this, "nested"));
    }

    // Records an edit to a new text.
    void edit(const std::string& new_text, const std::string& description)
    {
        auto action = std::make_unique<undo_action>(this, "set_text", description);
        action->set_undo_data(xml_stream::create("text", text));
        action->set_redo_data(xml_stream::create("text", new_text));
        text = new_text;
        undo_manager::instance()->push_action(std::move(action));
    }

    std::string text;
    bool push_while_applying = false;

private:
    std::string name_;
};

class undo_manager_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager()->clear();
        manager()->set_max_stack_size(undo_manager::default_max_stack_size);
        manager()->is_enable_ = true;
    }
    static undo_manager* manager() { return undo_manager::instance(); }
};

TEST_F(undo_manager_test, undo_redo_and_push_empties_the_redo_stack)
{
    text_editor editor("editor");
    editor.edit("A", "a");
    editor.edit("B", "b");
    editor.edit("C", "c");
    manager()->undo();
    EXPECT_EQ(editor.text, "B");
    EXPECT_EQ(manager()->undo_count(), 2u);
    ASSERT_EQ(manager()->redo_count(), 1u);
    EXPECT_EQ(manager()->next_redo_action()->description(), "inverse of c");
    manager()->undo();
    manager()->redo();
    EXPECT_EQ(editor.text, "B");
    EXPECT_EQ(manager()->next_undo_action()->description(), "inverse of inverse of b");

    const auto rows = manager()->window_rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text, "No Action");
    EXPECT_FALSE(rows[0].has_color);
    EXPECT_EQ(rows[2].color[2], 0.6); // current state
    EXPECT_EQ(rows[1].color[0], 0.4); // older
    EXPECT_EQ(rows[3].color[0], 0.2); // redoable

    editor.edit("D", "d");
    EXPECT_EQ(manager()->redo_count(), 0u);
    EXPECT_EQ(manager()->undo_count(), 3u);
}

TEST_F(undo_manager_test, empty_stacks_do_nothing_and_log_nothing)
{
    const log_since log;
    manager()->undo();
    manager()->redo();
    EXPECT_EQ(log.count(), 0u);
    const auto rows = manager()->window_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].has_color);
}

TEST_F(undo_manager_test, size_bound_keeps_the_newest_action)
{
    text_editor editor("editor");
    manager()->set_max_stack_size(10000);
    editor.edit(std::string(20000, 'x'), "huge");
    EXPECT_EQ(manager()->undo_count(), 1u);
    editor.edit("small", "small");
    ASSERT_EQ(manager()->undo_count(), 1u);
    EXPECT_EQ(manager()->next_undo_action()->description(), "small");
    EXPECT_EQ(manager()->estimated_stack_size(), manager()->next_undo_action()->estimated_size());
}

TEST_F(undo_manager_test, pushes_that_cannot_be_undone_are_refused)
{
    text_editor editor("editor");
    editor.edit("A", "a");
    editor.push_while_applying = true;
    const log_since log;
    manager()->undo();
    EXPECT_EQ(log.count("Trying to push an action when processing an undo/redo."), 1u);
    EXPECT_EQ(manager()->undo_count(), 0u);

    manager()->push_action(std::make_unique<undo_action>(nullptr, "orphan"));
    EXPECT_EQ(manager()->undo_count(), 0u);
    EXPECT_EQ(log.count("\"orphan\" names no object"), 1u);

    manager()->is_enable_ = false;
    editor.push_while_applying = false;
    editor.edit("B", "b");
    EXPECT_EQ(log.count("No action should be pushed when undo_manager is disabled."), 1u);
    EXPECT_EQ(manager()->undo_count(), 1u); // still recorded
}

TEST_F(undo_manager_test, actions_of_a_destroyed_object_are_purged)
{
    text_editor kept("kept");
    kept.edit("k1", "k1");
    {
        text_editor gone("gone");
        gone.edit("g1", "g1");
        kept.edit("k2", "k2");
        gone.edit("g2", "g2");
        manager()->undo(); // g2's inverse goes to the redo stack
        EXPECT_EQ(manager()->redo_count(), 1u);
        EXPECT_NE(manager()->find_object("gone"), nullptr);
    }
    EXPECT_EQ(manager()->find_object("gone"), nullptr);
    EXPECT_EQ(manager()->undo_count(), 2u);
    EXPECT_EQ(manager()->redo_count(), 0u);
    int64_t sum = 0;
    for (const auto& action : manager()->undo_stack())
        sum += action->estimated_size();
    EXPECT_EQ(manager()->estimated_stack_size(), sum);
    manager()->undo();
    EXPECT_EQ(kept.text, "k1");
}

TEST_F(undo_manager_test, project_section_round_trip)
{
    text_editor a("A");
    text_editor b("B");
    b.set_undo_enabled(false);
    std::ostringstream out;
    manager()->write_xml(out);
    const std::string section = out.str();
    const std::string expected_items =
        "<undoable_obj_iter>\n<type_id>\nA\n</type_id>\n<is_enabled>\n1\n</is_enabled>\n\n"
        "</undoable_obj_iter>\n<undoable_obj_iter>\n<type_id>\nB\n</type_id>\n"
        "<is_enabled>\n0\n</is_enabled>\n\n</undoable_obj_iter>\n";
    EXPECT_NE(section.find(expected_items), std::string::npos);
    EXPECT_EQ(section.rfind("<undo_manager>\n", 0), 0u);

    a.set_undo_enabled(false);
    b.set_undo_enabled(true);
    std::istringstream in(section + "<next>");
    const log_since log;
    manager()->read_xml(in);
    EXPECT_TRUE(a.is_undo_enabled());
    EXPECT_FALSE(b.is_undo_enabled());
    EXPECT_EQ(log.count("VESK_ASSERT"), 0u);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "<next>");
}

TEST_F(undo_manager_test, project_section_tolerates_other_and_damaged_text)
{
    text_editor a("A");
    std::istringstream other("<config_singleton> 1 </config_singleton>");
    manager()->read_xml(other);
    EXPECT_EQ(other.tellg(), 0);

    const log_since log;
    std::istringstream unknown("<undo_manager>\n<undoable_obj_iter>\n<type_id>\nNobody\n</type_id>\n<is_enabled>\n0\n"
                               "</is_enabled>\n</undoable_obj_iter>\n</undo_manager>\n");
    manager()->read_xml(unknown);
    EXPECT_TRUE(a.is_undo_enabled());
    EXPECT_EQ(log.count("VESK_ASSERT"), 0u);

    const char* damaged[] = {"<undo_manager>\n<undoable_obj_iter>\n<type_id>\nA\n</wrong>\n",
                             "<undo_manager>\n<undoable_obj_iter>\n<is_enabled>\n99999999999999999999\n</is_enabled>\n",
                             "<undo_manager>\n<undoable_obj_iter>\n<type_id>\n"};
    for (const char* text : damaged) {
        const log_since damaged_log;
        std::istringstream in(text);
        manager()->read_xml(in); // must end, report, and not throw
        EXPECT_GE(damaged_log.count("VESK_ASSERT"), 1u) << text;
    }
}

TEST_F(undo_manager_test, actions_travel_as_xml)
{
    text_editor editor("Editor");
    undo_action action(&editor, "set_text", "type <b> & more");
    action.set_undo_data(xml_stream::create("text", "old </text> line"));
    action.set_redo_data(xml_stream::create("text", "new"));
    const std::string text = manager()->action_to_xml(action)->to_string();

    std::istringstream in(text);
    const auto tree = xml_stream::create(in, false);
    undo_action back;
    ASSERT_TRUE(manager()->action_from_xml(back, tree));
    EXPECT_EQ(back.target(), &editor);
    EXPECT_EQ(back.name(), "set_text");
    EXPECT_EQ(back.description(), "type <b> & more");
    ASSERT_TRUE(back.undo_data());
    EXPECT_EQ(back.undo_data()->value(), "old </text> line");
    EXPECT_EQ(back.redo_data()->value(), "new");

    undo_action orphan;
    auto foreign = manager()->action_to_xml(action);
    foreign->get_sub_stream("owner_id")->set_value("Unknown");
    EXPECT_FALSE(manager()->action_from_xml(orphan, foreign));
    EXPECT_EQ(orphan.target(), nullptr);

    std::istringstream truncated(text.substr(0, text.size() / 2));
    const log_since log;
    EXPECT_FALSE(manager()->action_from_xml(orphan, xml_stream::create(truncated, false)));
    EXPECT_EQ(log.count("damaged"), 1u);
    EXPECT_FALSE(manager()->action_from_xml(orphan, xml_stream::create("other")));
    EXPECT_FALSE(manager()->action_from_xml(orphan, nullptr));
}

TEST_F(undo_manager_test, estimated_size_counts_texts_and_trees)
{
    undo_action action(nullptr, "ab", "cde");
    EXPECT_EQ(action.estimated_size(), 2 + 3 + 224);
    action.set_undo_data(xml_stream::create("t", "xy"));
    EXPECT_EQ(action.estimated_size(), 2 + 3 + 224 + 529 + 1 + 2);
    undo_action named(nullptr, "same");
    EXPECT_EQ(named.description(), "same");
}

} // namespace
} // namespace vesk
