// The Undo Stack panel: rows and colours of the undo history, its life with the undo manager and the toolkit.

#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/core/ui/undo_stack_panel.h"
#include "vesk/core/undo_manager.h"
#include "vesk/gl/ui/vglui/label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vesk::test {

namespace {

// An editing module whose inverse actions are described as "undo <description>".
class recording_module : public undoable_object {
public:
    std::string name() const override { return "undo_stack_panel_test_module"; }
    std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override
    {
        return std::make_unique<undo_action>(this, action.name(), "undo " + action.description());
    }
    void undo(const undo_action&) override {}
};

struct row {
    std::string text;
    vglui::rgba colour; // {-1, ...}: the label's default colours
};

const vglui::rgba blue = {0, 0, 0.6, 1};
const vglui::rgba grey = {0.4, 0.4, 0.4, 1};
const vglui::rgba dark_grey = {0.2, 0.2, 0.2, 1};
const vglui::rgba default_colours = {-1, -1, -1, -1};

} // namespace

class undo_stack_panel_test : public vglui::test::interface_fixture {
protected:
    static constexpr int32_t panel_id = undo_stack_panel::undo_stack_window_id;

    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        manager_ = undo_manager::instance();
        manager_->clear();
        module_ = std::make_unique<recording_module>();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            module_.reset();
            manager_->clear();
        }
        interface_fixture::TearDown();
        // The next test builds its panel on a fresh manager.
        undo_manager::destroy();
    }

    void push(const std::string& description)
    {
        manager_->push_action(std::make_unique<undo_action>(module_.get(), "edit", description));
    }

    std::vector<row> rows() const
    {
        std::vector<row> found;
        vglui::widget* panel = stack_panel()->window();
        if (!panel)
            return found;
        for (vglui::item* it : panel->items()) {
            EXPECT_EQ(it->type(), vglui::type_label);
            EXPECT_EQ(it->id(), vglui::invalid_id);
            EXPECT_EQ(it->size(), vglui::point(160, 16));
            found.push_back({it->label(), it->auto_color() ? default_colours : it->foreground_color()});
            if (!it->auto_color()) {
                EXPECT_EQ(it->second_color(), it->foreground_color());
            }
        }
        return found;
    }

    static void expect_rows(const std::vector<row>& actual, const std::vector<row>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(actual[i].text, expected[i].text) << "row " << i;
            EXPECT_EQ(actual[i].colour, expected[i].colour) << "row " << i << " " << expected[i].text;
        }
    }

    static undo_stack_panel* stack_panel() { return undo_stack_panel::instance(); }

    undo_manager* manager_ = nullptr;
    std::unique_ptr<recording_module> module_;
};

TEST_F(undo_stack_panel_test, builds_a_registered_panel_showing_no_action_in_blue)
{
    manager_->update_window(); // no panel yet: nothing happens
    EXPECT_EQ(stack_panel()->window(), nullptr);
    EXPECT_FALSE(stack_panel()->is_window_visible());
    EXPECT_FALSE(stack_panel()->is_window_foreground());
    stack_panel()->set_window_visible(true);

    stack_panel()->create_window(panel_id);
    vglui::widget* panel = stack_panel()->window();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(manager_->window_id(), panel_id);
    EXPECT_EQ(panel->id(), panel_id);
    EXPECT_EQ(panel->label(), "Undo Stack");
    EXPECT_TRUE(panel->bar_visible());
    EXPECT_FALSE(panel->fixed());
    EXPECT_EQ(panel->min_size(), vglui::point(160, 160));
    EXPECT_EQ(panel->max_size().y, 320);
    EXPECT_EQ(ui_->get_item(panel_id, vglui::type_widget), panel);
    expect_rows(rows(), {{"No Action", blue}});
}

TEST_F(undo_stack_panel_test, rows_follow_pushes_undos_and_redos)
{
    stack_panel()->create_window(panel_id);
    push("A");
    push("B");
    push("C");
    expect_rows(rows(), {{"No Action", default_colours}, {"A", grey}, {"B", grey}, {"C", blue}});

    manager_->undo();
    expect_rows(rows(), {{"No Action", default_colours}, {"A", grey}, {"B", blue}, {"undo C", dark_grey}});
    manager_->undo();
    expect_rows(rows(), {{"No Action", default_colours}, {"A", blue}, {"undo B", dark_grey}, {"undo C", dark_grey}});

    manager_->redo();
    expect_rows(rows(), {{"No Action", default_colours}, {"A", grey}, {"undo undo B", blue}, {"undo C", dark_grey}});

    // A new edit drops what could be redone.
    push("D");
    expect_rows(rows(), {{"No Action", default_colours}, {"A", grey}, {"undo undo B", grey}, {"D", blue}});

    manager_->clear();
    expect_rows(rows(), {{"No Action", blue}});
}

TEST_F(undo_stack_panel_test, rows_are_drawn_in_their_colours)
{
    ::vesk::test::gl_test_target target(surface_width, surface_height);
    ASSERT_TRUE(target.is_complete());
    stack_panel()->create_window(panel_id);
    stack_panel()->window()->set_position(0, 0);
    stack_panel()->window()->set_alpha(1.0f);
    push("A");
    push("B");
    manager_->undo();
    ui_->draw();  // lays the rows out
    now_ += 1000; // past the fade-in
    const std::vector<vglui::item*> rows_drawn = stack_panel()->window()->items();
    ASSERT_EQ(rows_drawn.size(), 3u);
    // A pixel inside each row, right of its short text.
    auto row_pixel = [&](size_t index) {
        const vglui::point at = rows_drawn[index]->global_position() + vglui::point(150, 8);
        return frame_pixel(target, at.x, at.y);
    };
    // The rows' fill is the row colour over the panel's background at the label's own opacity: the blue row
    // is pure blue, the dark grey one grey at a third of the blue's intensity (0.2 against 0.6), and the
    // "No Action" row keeps the label's default look.
    const ::vesk::test::rgba8 current = row_pixel(1);
    const ::vesk::test::rgba8 redoable = row_pixel(2);
    const ::vesk::test::rgba8 no_action = row_pixel(0);
    EXPECT_EQ(current.r, 0) << current;
    EXPECT_EQ(current.g, 0) << current;
    EXPECT_GT(current.b, 30) << current;
    EXPECT_EQ(redoable.r, redoable.g) << redoable;
    EXPECT_EQ(redoable.g, redoable.b) << redoable;
    EXPECT_NEAR(redoable.r * 3, current.b, 6) << redoable << current;
    EXPECT_NE(no_action, current);
    EXPECT_NE(no_action, redoable);
}

TEST_F(undo_stack_panel_test, visibility_and_foreground)
{
    stack_panel()->create_window(panel_id);
    vglui::test::probe* other = nullptr;
    panel(7, {10, 10}, {20, 20}, 8, other);
    EXPECT_TRUE(stack_panel()->is_window_visible());
    EXPECT_FALSE(stack_panel()->is_window_foreground());

    ui_->set_foreground_container(stack_panel()->window());
    EXPECT_TRUE(stack_panel()->is_window_foreground());

    stack_panel()->set_window_visible(false);
    EXPECT_FALSE(stack_panel()->is_window_visible());
    EXPECT_FALSE(stack_panel()->window()->visible_flag());
    stack_panel()->set_window_visible(true);
    EXPECT_TRUE(stack_panel()->is_window_visible());
}

TEST_F(undo_stack_panel_test, rebuilding_keeps_a_panel_of_the_same_id_and_replaces_one_of_another)
{
    stack_panel()->create_window(panel_id);
    vglui::widget* first = stack_panel()->window();
    const size_t containers = ui_->containers().size();
    push("A");
    stack_panel()->create_window(panel_id);
    EXPECT_EQ(stack_panel()->window(), first);
    EXPECT_EQ(ui_->containers().size(), containers);

    stack_panel()->create_window(panel_id + 1);
    vglui::widget* second = stack_panel()->window();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->id(), panel_id + 1);
    EXPECT_EQ(ui_->containers().size(), containers);
    EXPECT_EQ(ui_->get_container(panel_id), nullptr);
    expect_rows(rows(), {{"No Action", default_colours}, {"A", blue}});
}

TEST_F(undo_stack_panel_test, the_panel_leaves_the_toolkit_with_the_manager_and_outlives_nothing)
{
    stack_panel()->create_window(panel_id);
    ASSERT_NE(ui_->get_container(panel_id), nullptr);
    module_.reset();
    undo_manager::destroy();
    EXPECT_EQ(ui_->get_container(panel_id), nullptr);

    // The other way round: the interface deletes its containers; the manager then has no panel.
    manager_ = undo_manager::instance();
    module_ = std::make_unique<recording_module>();
    stack_panel()->create_window(panel_id);
    vglui::vglui_interface::destroy();
    ui_ = vglui::vglui_interface::instance();
    vglui::item_host::install(ui_);
    EXPECT_EQ(stack_panel()->window(), nullptr);
    push("after the interface went");
    EXPECT_FALSE(stack_panel()->is_window_visible());
    EXPECT_EQ(ui_->get_container(panel_id), nullptr);
}

} // namespace vesk::test
