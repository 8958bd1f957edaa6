// The tree graph minimap through the real interface: clicks and drags move the graph's view, the wheel is
// left alone, and the canvas, its boxes and the graph's view are drawn to scale.

#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/ui/vglui/tree_graph.h"
#include "vesk/gl/ui/vglui/tree_graph_minimap.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesk::vglui::test {

class tree_graph_minimap_test : public interface_fixture {
protected:
    static constexpr int32_t width = 700;
    static constexpr int32_t height = 500;

    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        ui_->resize(width, height);
        auto* holder = new widget("Graph panel", 100, true, false, true, {0, 0});
        graph_ = new tree_graph("Graph", 200);
        holder->insert_item(graph_);
        graph_->set_size(800, 600);
        ui_->add_container(holder);
        auto* overview = new widget("Overview", 300, true, false, true, {350, 100});
        minimap_ = new tree_graph_minimap("Minimap", 301, graph_);
        overview->insert_item(minimap_);
        minimap_->set_size(320, 320);
        ui_->add_container(overview);
        overview->set_alpha(1.0f);
        holder->set_alpha(1.0f);
    }

    void click(point local, mouse_state state = mouse_state::press)
    {
        const point p = minimap_->global_position() + local;
        ui_->mouse_event(p.x, p.y, state == mouse_state::press ? mouse_button::left : mouse_button::none,
                         state == mouse_state::press ? state : mouse_state::unset);
    }
    ::vesk::test::rgba8 pixel(::vesk::test::gl_test_target& target, point local)
    {
        const point p = minimap_->global_position() + local;
        return target.pixel(p.x, height - 1 - p.y);
    }

    tree_graph* graph_ = nullptr;
    tree_graph_minimap* minimap_ = nullptr;
};

TEST_F(tree_graph_minimap_test, clicks_and_drags_centre_the_graph_view_within_the_canvas)
{
    EXPECT_FALSE(minimap_->used());
    click({160, 160});
    EXPECT_EQ(graph_->scroll(), point(7600, 7700));
    EXPECT_TRUE(minimap_->used());
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].event_type, event_value_changed);
    EXPECT_EQ(delivered_[0].id, 301);
    EXPECT_EQ(delivered_[0].type, type_tree_graph_minimap);

    click({0, 0}, mouse_state::drag);
    EXPECT_EQ(graph_->scroll(), point(0, 0));
    click({320, 320}, mouse_state::drag);
    EXPECT_EQ(graph_->scroll(), point(16000 - 800, 16000 - 600));
    ui_->mouse_event(minimap_->global_position().x + 5, minimap_->global_position().y + 5, mouse_button::left,
                     mouse_state::release);

    delivered_.clear();
    const point before = graph_->scroll();
    const point p = minimap_->global_position() + point{50, 50};
    EXPECT_FALSE(ui_->mouse_event(p.x, p.y, mouse_button::middle, mouse_state::wheel_forward));
    EXPECT_EQ(graph_->scroll(), before);
    EXPECT_TRUE(delivered_.empty());
}

TEST_F(tree_graph_minimap_test, boxes_and_the_view_are_drawn_to_scale)
{
    ::vesk::test::gl_test_target target(width, height);
    ASSERT_TRUE(target.is_complete());
    graph_->set_scroll({8000, 8000});
    tree_graph_box selected;
    selected.id = 1;
    selected.x = 1600;
    selected.y = 3200;
    selected.selected = true;
    graph_->add_box(selected);
    tree_graph_box plain = selected;
    plain.id = 2;
    plain.x = 12000;
    plain.selected = false;
    graph_->add_box(plain);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ui_->draw();
    auto near = [](const ::vesk::test::rgba8& pixel, int r, int g, int b) {
        return std::abs(pixel.r - r) <= 10 && std::abs(pixel.g - g) <= 10 && std::abs(pixel.b - b) <= 10;
    };
    // (1600, 3200) -> offset (32, 64), drawn from (33, 63), 2 x 1 pixels.
    EXPECT_TRUE(near(pixel(target, {33, 63}), 204, 0, 0)) << pixel(target, {33, 63});
    EXPECT_TRUE(near(pixel(target, {34, 63}), 204, 0, 0)) << pixel(target, {34, 63});
    // The graph's own background (0.2) lies under the minimap's half-transparent one.
    EXPECT_TRUE(near(pixel(target, {33, 65}), 51, 51, 51)) << pixel(target, {33, 65});
    EXPECT_TRUE(near(pixel(target, {241, 63}), 204, 204, 204)) << pixel(target, {241, 63});
    // The view: 800 x 600 at (8000, 8000) -> (161, 159), 16 x 12 of half-transparent grey 0.5.
    EXPECT_TRUE(near(pixel(target, {165, 165}), 89, 89, 89)) << pixel(target, {165, 165});
    EXPECT_TRUE(near(pixel(target, {176, 165}), 89, 89, 89)) << pixel(target, {176, 165});
    EXPECT_TRUE(near(pixel(target, {178, 165}), 51, 51, 51)) << pixel(target, {178, 165});
    EXPECT_TRUE(near(pixel(target, {165, 171}), 51, 51, 51)) << pixel(target, {165, 171});
}

} // namespace vesk::vglui::test
