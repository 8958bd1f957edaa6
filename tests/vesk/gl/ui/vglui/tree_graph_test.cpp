// The tree graph: geometry and hit tests, grid snapping, the text block, and the real interface's mouse
// and drag dispatch driving selection, box drags, link drags, zoom and panning; drawing read back.

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/tree_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace vesk::vglui::test {

namespace tree_graph_test_detail {

tree_graph_slot slot(int32_t id, const std::string& type, bool visible = true, bool multiple = false)
{
    tree_graph_slot s;
    s.id = id;
    s.type = type;
    s.name = "slot" + std::to_string(id);
    s.visible = visible;
    s.multiple = multiple;
    return s;
}

tree_graph_box box(int32_t id, point at, std::vector<tree_graph_slot> inputs, std::vector<tree_graph_slot> outputs,
                   const std::string& title = "B")
{
    tree_graph_box b;
    b.id = id;
    b.title = title;
    b.x = at.x;
    b.y = at.y;
    b.set_inputs(inputs);
    b.set_outputs(outputs);
    return b;
}

tree_graph_link link(int32_t id, int32_t from_box, int32_t from_slot, int32_t to_box, int32_t to_slot)
{
    tree_graph_link l;
    l.id = id;
    l.from_box = from_box;
    l.from_slot = from_slot;
    l.to_box = to_box;
    l.to_slot = to_slot;
    return l;
}

bool near_colour(const ::vesk::test::rgba8& pixel, int r, int g, int b, int tolerance = 10)
{
    return std::abs(pixel.r - r) <= tolerance && std::abs(pixel.g - g) <= tolerance &&
           std::abs(pixel.b - b) <= tolerance;
}

} // namespace tree_graph_test_detail

// --- Geometry, snapping and text, with the stand-in host ------------------------------------------------

class tree_graph_geometry_test : public vglui_fixture {};

TEST_F(tree_graph_geometry_test, box_sizes_and_slot_anchors)
{
    using namespace tree_graph_test_detail;
    // A title wider than 88: width = text width + 8; six visible inputs widen a narrow box to 112.
    const std::string long_title = "A rather long module title";
    tree_graph_box titled = box(1, {0, 0}, {}, {}, long_title);
    EXPECT_EQ(titled.width, std::max(88, text_width(long_title) + 8));
    EXPECT_EQ(titled.height, 28);
    std::vector<tree_graph_slot> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(slot(i, "image"));
    six.push_back(slot(9, "image", false));
    EXPECT_EQ(box(2, {0, 0}, six, {}).width, 112) << "hidden slots take no place";

    tree_graph graph("Graph", 5);
    graph.add_box(box(3, {100, 50}, {slot(0, "a"), slot(1, "a", false), slot(2, "a"), slot(3, "a")}, {slot(7, "a")}));
    EXPECT_EQ(graph.slot_anchor(0, 3, 3), point(147, 52)) << "third visible input";
    EXPECT_EQ(graph.slot_anchor(1, 3, 7), point(107, 76));
    EXPECT_EQ(graph.slot_anchor(0, 3, 1), point(-1, -1)) << "hidden";
    EXPECT_EQ(graph.slot_anchor(0, 99, 0), point(-1, -1)) << "unknown box";

    // Slot hit radius 6: 6 left hits, (4 left, 5 below) does not.
    ASSERT_NE(graph.find_slot_at({101, 52}), nullptr);
    EXPECT_EQ(graph.find_slot_at({101, 52})->id, 0);
    EXPECT_EQ(graph.find_slot_at({103, 57}), nullptr);

    // Overlapping boxes: the later one wins.
    graph.add_box(box(4, {120, 60}, {}, {}));
    EXPECT_EQ(graph.find_box_at({130, 70}, 0)->id, 4);
    EXPECT_EQ(graph.find_box_at({99, 50}, 0), nullptr);
    EXPECT_EQ(graph.find_box_at({99, 50}, 4)->id, 3);
}

TEST_F(tree_graph_geometry_test, view_transform_clamping_zoom_percent_and_extent)
{
    tree_graph graph("Graph", 5);
    graph.set_size(800, 600);
    EXPECT_EQ(graph.scroll(), point(8000, 8000));
    EXPECT_EQ(graph.canvas_point({0, 0}), point(8000, 8000));
    EXPECT_EQ(graph.zoom_percent(), 100);
    EXPECT_TRUE(graph.has_boxes_out_of_view()) << "an empty graph tests (0, 0)";

    graph.set_scroll({-50, 20000});
    EXPECT_EQ(graph.scroll(), point(0, 16000 - 600));

    graph.set_scroll({1000, 1000});
    graph.add_box(tree_graph_test_detail::box(1, {1100, 1100}, {}, {}));
    graph.add_box(tree_graph_test_detail::box(2, {1300, 1050}, {}, {}));
    graph.boxes()[1].selected = true;
    point lo{-7, -7};
    point hi{-7, -7};
    graph.get_boxes_extent(lo, hi, false);
    EXPECT_EQ(lo, point(1100, 1050));
    EXPECT_EQ(hi, point(1300, 1100));
    graph.get_boxes_extent(lo, hi, true);
    EXPECT_EQ(lo, point(1300, 1050));
    EXPECT_FALSE(graph.has_boxes_out_of_view());
    graph.boxes()[0].x = 1900;
    EXPECT_TRUE(graph.has_boxes_out_of_view());
}

TEST_F(tree_graph_geometry_test, snapping_and_grid_offsets)
{
    tree_graph graph("Graph", 5);
    struct snap_case {
        double x, y;
        bool snapped;
        double to_x, to_y;
    };
    // 88 x 28 boxes, grid 110 x 24, distance 15.
    const snap_case cases[] = {
        {117 - 44, 30 - 14, true, 66, 10},    // centre (117, 30) -> corner (110, 24)
        {140 - 44, 36 - 14, false, 96, 22},   // centre (140, 36): every corner too far
        {225.5 - 44, 50 - 14, true, 176, 34}, // centre (225.5, 50) -> (220, 48)
    };
    for (const snap_case& c : cases) {
        double x = c.x;
        double y = c.y;
        EXPECT_EQ(graph.snap_position(x, y, {88, 28}), c.snapped) << c.x;
        EXPECT_EQ(x, c.to_x);
        EXPECT_EQ(y, c.to_y);
    }
    // The nearest grid line; a box near the canvas edge goes to the first line inside.
    EXPECT_EQ(graph.grid_offset({1044, 1014}, {88, 28}), point(-54, -6)); // 990 is nearer than 1100
    EXPECT_EQ(graph.grid_offset({20, 10}, {88, 28}), point(110 - 20, 24 - 10));
    EXPECT_EQ(graph.grid_offset({15990, 15997}, {88, 28}), point(-40, -13))
        << "rounded past the last line: back one cell";

    // A zero cell neither divides by zero nor moves anything.
    graph.set_grid_cell_width(event{}, 0);
    double x = 100;
    double y = 100;
    EXPECT_FALSE(graph.snap_position(x, y, {88, 28}));
    EXPECT_EQ(graph.grid_offset({100, 100}, {88, 28}).x, 0);
}

TEST_F(tree_graph_geometry_test, snapping_requests_and_thumbnails)
{
    using namespace tree_graph_test_detail;
    tree_graph graph("Graph", 5);
    graph.add_box(box(1, {1000, 1000}, {}, {})); // centre (1044, 1014): nearest lines 990 and 1008
    graph.add_box(box(2, {2000, 2000}, {}, {}));
    graph.boxes()[1].snapped = true;
    graph.snap_all_to_grid();
    std::vector<event> sent = host_.deliver();
    ASSERT_EQ(sent.size(), 2u) << "only the box not yet snapped";
    EXPECT_EQ(sent[0].event_type, event_box_selection);
    EXPECT_TRUE(sent[0].b_value);
    EXPECT_EQ(sent[0].l_value, std::vector<int32_t>{1});
    EXPECT_EQ(sent[1].event_type, event_box_moved);
    EXPECT_EQ(sent[1].a_data, -54);
    EXPECT_EQ(sent[1].b_data, -6);
    EXPECT_EQ(sent[1].id, 5);

    // A grid change while its slider is held asks for nothing; at the release the snapped boxes follow.
    event held;
    held.mouse_state = to_code(mouse_state::drag);
    graph.set_grid_cell_width(held, 100);
    EXPECT_TRUE(host_.deliver().empty());
    event released;
    released.mouse_state = to_code(mouse_state::release);
    graph.set_grid_cell_height(released, 20);
    sent = host_.deliver();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].event_type, event_box_moved);
    EXPECT_EQ(sent[0].l_value, std::vector<int32_t>{2});
    EXPECT_EQ(sent[0].a_data, 2000 - 2044);
    EXPECT_EQ(sent[0].b_data, 2020 - 2014);

    // A valid thumbnail makes its box square; boxes without one keep the height 28.
    gl::texture_rectangle picture(true);
    const std::vector<uint8_t> pixels(4 * 4 * 2, 200);
    picture.put_data(4, 2, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    ASSERT_TRUE(picture.is_valid());
    graph.set_thumbnails({{2, picture}});
    EXPECT_EQ(graph.boxes()[1].height, graph.boxes()[1].width);
    EXPECT_EQ(graph.boxes()[0].height, 28);
    graph.set_thumbnails({});
    EXPECT_EQ(graph.boxes()[1].height, 28);
}

TEST_F(tree_graph_geometry_test, grid_settings_round_trip_and_foreign_blocks_are_left_alone)
{
    tree_graph graph("Graph", 5);
    graph.set_grid_cell_width(event{}, 100);
    graph.set_grid_cell_height(event{}, 30);
    graph.set_snap_distance(9);
    graph.set_grid_rendered(true);
    graph.set_snap_to_grid_enabled(true);
    graph.set_thumb_preview_enabled(false);
    std::stringstream text;
    graph.save(text);
    EXPECT_NE(text.str().find("<grid_cell_width>\n100\n</grid_cell_width>\n"), std::string::npos) << text.str();
    text << " <after>";

    tree_graph back("Other", 6);
    back.load(text);
    EXPECT_EQ(back.grid_cell_width(), 100);
    EXPECT_EQ(back.grid_cell_height(), 30);
    EXPECT_EQ(back.snap_distance(), 9);
    EXPECT_TRUE(back.is_grid_rendered());
    EXPECT_TRUE(back.is_snap_to_grid_enabled());
    EXPECT_FALSE(back.is_thumb_preview_enabled());
    EXPECT_EQ(back.label(), "Graph");
    std::string next;
    text >> next;
    EXPECT_EQ(next, "<after>");

    std::stringstream foreign("<button> 1 </button>");
    back.load(foreign);
    EXPECT_EQ(foreign.tellg(), 0);
    EXPECT_EQ(back.grid_cell_width(), 100);

    // Older files hold a plain item block.
    tree_graph renamed("Renamed", 7);
    std::stringstream older;
    renamed.item::save(older);
    back.load(older);
    EXPECT_EQ(back.label(), "Renamed");
    EXPECT_EQ(back.grid_cell_width(), 100);
}

// --- Through the interface --------------------------------------------------------------------------------

class tree_graph_ui_test : public interface_fixture {
protected:
    static constexpr int32_t width = 400;
    static constexpr int32_t height = 300;

    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        ui_->resize(width, height);
        auto* w = new widget("Panel", 100, true, false, true, {10, 10});
        graph_ = new tree_graph("Graph", 200);
        w->insert_item(graph_);
        graph_->set_size(300, 200);
        graph_->set_scroll({1000, 1000});
        ui_->add_container(w);
        w->set_alpha(1.0f);
    }

    // Window point of a canvas point at zoom ratio 1.
    point at(point canvas) const { return graph_->global_position() + canvas - graph_->scroll(); }
    void press(point canvas, mouse_button button = mouse_button::left)
    {
        const point p = at(canvas);
        ui_->mouse_event(p.x, p.y, button, mouse_state::press);
    }
    void move(point canvas)
    {
        const point p = at(canvas);
        ui_->mouse_event(p.x, p.y, mouse_button::none, mouse_state::unset);
    }
    void release(point canvas, mouse_button button = mouse_button::left)
    {
        const point p = at(canvas);
        ui_->mouse_event(p.x, p.y, button, mouse_state::release);
    }
    std::vector<event> of_kind(int32_t kind) const
    {
        std::vector<event> found;
        for (const event& e : delivered_)
            if (e.event_type == kind && e.id == 200)
                found.push_back(e);
        return found;
    }
    ::vesk::test::rgba8 pixel(::vesk::test::gl_test_target& target, point window)
    {
        return target.pixel(window.x, height - 1 - window.y);
    }
    void draw_frame()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui_->draw();
    }

    tree_graph* graph_ = nullptr;
};

TEST_F(tree_graph_ui_test, a_box_is_selected_and_dragged_onto_the_grid)
{
    using namespace tree_graph_test_detail;
    graph_->add_box(box(1, {1020, 1020}, {}, {}));
    graph_->add_box(box(2, {1200, 1100}, {}, {}));
    graph_->set_snap_to_grid_enabled(true);

    press({1030, 1030});
    ASSERT_EQ(of_kind(event_selection_changed).size(), 1u);
    EXPECT_EQ(of_kind(event_selection_changed)[0].l_value, std::vector<int32_t>{1});
    EXPECT_EQ(of_kind(event_selection_changed)[0].type, type_tree_graph);

    // Centre (1074, 1034): no grid corner within 15, the box follows the pointer.
    move({1040, 1030});
    EXPECT_EQ(graph_->boxes()[0].x, 1030);
    EXPECT_FALSE(graph_->boxes()[0].snapped);
    // Centre (1104, 1034): the corner (1100, 1032) is 4.5 away.
    move({1070, 1030});
    EXPECT_EQ(graph_->boxes()[0].x, 1100 - 44);
    EXPECT_EQ(graph_->boxes()[0].y, 1032 - 14);
    EXPECT_TRUE(graph_->boxes()[0].snapped);
    const auto moving = of_kind(event_selection_moved);
    ASSERT_EQ(moving.size(), 2u);
    EXPECT_EQ(moving[1].a_data, 40);
    EXPECT_EQ(moving[1].b_data, 0);
    EXPECT_EQ(moving[1].mouse_state, to_code(mouse_state::drag));

    release({1070, 1030});
    const auto released = of_kind(event_box_selection);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].l_value, std::vector<int32_t>{1});
    EXPECT_TRUE(released[0].b_value);
    const auto done = of_kind(event_selection_moved);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[2].mouse_state, to_code(mouse_state::release));
    EXPECT_EQ(done[2].a_data, 36) << "the snapped displacement";
    EXPECT_EQ(done[2].b_data, -2);
    EXPECT_EQ(done[2].c_data, -1);

    // A rubber band from empty canvas around the second box selects only it.
    delivered_.clear();
    press({1180, 1090});
    move({1300, 1140});
    release({1300, 1140});
    const auto selection = of_kind(event_selection_changed);
    ASSERT_EQ(selection.size(), 2u) << "cleared at the press, then the band";
    EXPECT_EQ(selection[1].l_value, std::vector<int32_t>{2});
}

TEST_F(tree_graph_ui_test, a_box_dragged_with_shift_over_a_fitting_link_is_offered_for_insertion)
{
    using namespace tree_graph_test_detail;
    graph_->add_box(box(1, {1020, 1020}, {}, {slot(0, "image")}));
    graph_->add_box(box(2, {1150, 1100}, {slot(0, "image")}, {slot(1, "image")}));
    graph_->add_box(box(3, {1020, 1220}, {slot(0, "image")}, {}));
    graph_->add_link(link(40, 1, 0, 3, 0));
    modifiers_.shift = true;
    press({1160, 1110});
    move({1010, 1110});
    EXPECT_EQ(graph_->boxes()[1].x, 1000);
    EXPECT_TRUE(graph_->links()[0].insert_highlight);
    release({1010, 1110});
    modifiers_.shift = false;
    const auto moved = of_kind(event_selection_moved);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1].a_data, -150);
    EXPECT_EQ(moved[1].c_data, 2);
    EXPECT_EQ(moved[1].d_data, 40);
    EXPECT_FALSE(graph_->links()[0].insert_highlight);

    // Without shift there is no insertion.
    delivered_.clear();
    graph_->boxes()[1].x = 1150;
    press({1160, 1110});
    move({1010, 1110});
    EXPECT_FALSE(graph_->links()[0].insert_highlight);
    release({1010, 1110});
    EXPECT_EQ(of_kind(event_selection_moved).back().d_data, -1);

    // Dragging past the right edge scrolls by the overshoot, at most 40 canvas units per move.
    graph_->boxes().clear();
    graph_->links().clear();
    const point inside = graph_->global_position() + point{100, 100};
    ui_->mouse_event(inside.x, inside.y, mouse_button::left, mouse_state::press);
    ui_->mouse_event(inside.x + 210, inside.y, mouse_button::none, mouse_state::unset);
    EXPECT_EQ(graph_->scroll().x, 1010);
    ui_->mouse_event(inside.x + 300, inside.y, mouse_button::none, mouse_state::unset);
    EXPECT_EQ(graph_->scroll().x, 1050);
    ui_->mouse_event(inside.x - 150, inside.y, mouse_button::none, mouse_state::unset);
    EXPECT_EQ(graph_->scroll().x, 1010);
    ui_->mouse_event(inside.x - 150, inside.y, mouse_button::left, mouse_state::release);
}

TEST_F(tree_graph_ui_test, links_are_connected_refused_replaced_and_taken_up)
{
    using namespace tree_graph_test_detail;
    graph_->add_box(box(1, {1020, 1020}, {}, {slot(0, "image"), slot(1, "mask")}));
    graph_->add_box(box(2, {1020, 1120}, {slot(0, "image"), slot(1, "Any")}, {}));
    graph_->add_box(box(3, {1150, 1020}, {}, {slot(0, "image")}));
    const point out0 = graph_->slot_anchor(1, 1, 0);
    const point in0 = graph_->slot_anchor(0, 2, 0);
    const point in_any = graph_->slot_anchor(0, 2, 1);

    // Hovering: the canvas point is kept for the owner; box and slot tooltips.
    graph_->boxes()[0].tooltip = "Blur module";
    const point over_box = at({1080, 1030});
    ui_->update_mouse(over_box.x, over_box.y);
    EXPECT_EQ(graph_->hover_position(), point(1080, 1030));
    EXPECT_TRUE(graph_->boxes()[0].hovered);
    EXPECT_EQ(graph_->tooltip(), "Blur module");
    ui_->update_mouse(at(in0).x, at(in0).y);
    EXPECT_FALSE(graph_->boxes()[0].hovered);
    EXPECT_TRUE(graph_->boxes()[1].inputs[0].highlighted);
    EXPECT_EQ(graph_->tooltip(), "image slot0");
    ui_->update_mouse(5, 5);
    EXPECT_FALSE(graph_->boxes()[1].inputs[0].highlighted);
    EXPECT_EQ(graph_->tooltip(), "");

    // Output 0 of box 1 to input 0 of box 2: the owner is asked to create the link.
    press(out0);
    EXPECT_TRUE(graph_->is_link_dragging());
    move(in0);
    EXPECT_TRUE(graph_->boxes()[1].hovered);
    EXPECT_TRUE(graph_->boxes()[1].inputs[0].highlighted);
    release(in0);
    auto links = of_kind(event_connection);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].l_value, (std::vector<int32_t>{-1, -1, -1, -1, 1, 0, 2, 0}));
    EXPECT_FALSE(graph_->is_link_dragging());

    // The owner rebuilds with the link; box 3 cannot take the used input without shift, replaces it with.
    graph_->add_link(link(50, 1, 0, 2, 0));
    delivered_.clear();
    const point other = graph_->slot_anchor(1, 3, 0);
    press(other);
    release(in0);
    links = of_kind(event_connection);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].l_value, (std::vector<int32_t>(8, -1))) << "refused: nothing to remove or create";
    delivered_.clear();
    modifiers_.shift = true;
    press(other);
    release(in0);
    modifiers_.shift = false;
    links = of_kind(event_connection);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].l_value, (std::vector<int32_t>{1, 0, 2, 0, 3, 0, 2, 0})) << "the replaced link goes";

    // "Any" accepts a mask output on the slot itself; released on the body the exact type is required.
    delivered_.clear();
    const point mask = graph_->slot_anchor(1, 1, 1);
    press(mask);
    release(in_any);
    ASSERT_EQ(of_kind(event_connection).size(), 1u);
    EXPECT_EQ(of_kind(event_connection)[0].l_value, (std::vector<int32_t>{-1, -1, -1, -1, 1, 1, 2, 1}));
    delivered_.clear();
    press(mask);
    release({1080, 1134});
    EXPECT_EQ(of_kind(event_connection)[0].l_value, (std::vector<int32_t>(8, -1)));

    // Pressing on the connected input takes its link up and drags from its source; released on empty
    // canvas the link is to be removed.
    delivered_.clear();
    press(in0);
    EXPECT_FALSE(graph_->find_link(50)->visible);
    EXPECT_EQ(graph_->drag_origin().kind, 1);
    EXPECT_EQ(graph_->drag_origin().box_id, 1);
    move({1250, 1180});
    release({1250, 1180});
    ASSERT_EQ(of_kind(event_connection).size(), 1u);
    EXPECT_EQ(of_kind(event_connection)[0].l_value, (std::vector<int32_t>{1, 0, 2, 0, -1, -1, -1, -1}));
}

TEST_F(tree_graph_ui_test, a_link_released_with_shift_on_a_selected_box_goes_to_every_selected_box)
{
    using namespace tree_graph_test_detail;
    graph_->add_box(box(1, {1020, 1020}, {}, {slot(0, "image", true, true)}));
    for (int32_t id : {2, 3, 4}) {
        graph_->add_box(box(id, {1000 + 100 * (id - 2), 1120}, {slot(5, "image")}, {}));
        graph_->boxes().back().selected = true;
    }
    modifiers_.shift = true;
    press(graph_->slot_anchor(1, 1, 0));
    release({1140, 1130});
    modifiers_.shift = false;
    const auto links = of_kind(event_connection);
    ASSERT_EQ(links.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(links[i].l_value, (std::vector<int32_t>{-1, -1, -1, -1, 1, 0, int32_t(i) + 2, 5})) << i;
}

TEST_F(tree_graph_ui_test, the_right_button_pans_and_selects_and_the_wheel_zooms_around_the_pointer)
{
    using namespace tree_graph_test_detail;
    // A right drag pans: the canvas follows the pointer; no menu opens.
    const point start = at({1100, 1100});
    ui_->mouse_event(start.x, start.y, mouse_button::right, mouse_state::press);
    ui_->mouse_event(start.x + 10, start.y, mouse_button::none, mouse_state::unset);
    ui_->mouse_event(start.x + 30, start.y - 10, mouse_button::none, mouse_state::unset);
    ui_->mouse_event(start.x + 30, start.y - 10, mouse_button::right, mouse_state::release);
    EXPECT_EQ(graph_->scroll(), point(970, 1010));
    EXPECT_EQ(of_kind(event_value_changed).size(), 2u);
    EXPECT_EQ(of_kind(event_value_changed)[0].type, 0);
    EXPECT_TRUE(of_kind(event_selection_changed).empty());
    EXPECT_EQ(ui_->pop_up(), nullptr);

    // A right click on a box makes it the only selected box and opens its menu; selected links stay.
    graph_->set_scroll({1000, 1000});
    graph_->add_box(box(1, {1020, 1020}, {}, {slot(0, "image")}));
    graph_->add_box(box(2, {1150, 1020}, {slot(0, "image")}, {}));
    graph_->boxes()[1].selected = true;
    graph_->add_link(link(9, 1, 0, 2, 0));
    graph_->links()[0].selected = true;
    auto menu = std::make_shared<contextual_menu>("Box menu", 300);
    graph_->boxes()[0].menu = menu;
    delivered_.clear();
    press({1040, 1030}, mouse_button::right);
    release({1040, 1030}, mouse_button::right);
    EXPECT_TRUE(graph_->boxes()[0].selected);
    EXPECT_FALSE(graph_->boxes()[1].selected);
    EXPECT_TRUE(graph_->links()[0].selected);
    ASSERT_EQ(of_kind(event_selection_changed).size(), 1u);
    EXPECT_EQ(of_kind(event_selection_changed)[0].l_value, std::vector<int32_t>{1});
    EXPECT_EQ(ui_->pop_up(), menu.get());
    ui_->set_pop_up(nullptr, nullptr);

    // The wheel: the canvas point under the pointer stays there (within the truncation of each step).
    delivered_.clear();
    const point pointer{1100, 1050};
    const point window = at(pointer);
    for (int i = 0; i < 8; ++i)
        ui_->mouse_event(window.x, window.y, mouse_button::middle, mouse_state::wheel_forward);
    EXPECT_NEAR(graph_->zoom_ratio(), 0.2326, 1e-4);
    EXPECT_EQ(graph_->zoom_percent(), 429);
    const auto zooms = of_kind(event_zoom);
    ASSERT_EQ(zooms.size(), 8u);
    EXPECT_EQ(zooms[0].d_value, -1.0);
    EXPECT_EQ(zooms[0].type, type_tree_graph);
    const point now = graph_->canvas_point(window - graph_->global_position());
    EXPECT_LE(std::abs(now.x - pointer.x), 8);
    EXPECT_LE(std::abs(now.y - pointer.y), 8);
    for (int i = 0; i < 5; ++i)
        ui_->mouse_event(window.x, window.y, mouse_button::middle, mouse_state::wheel_forward);
    EXPECT_EQ(graph_->zoom_ratio(), tree_graph::min_zoom_ratio);
    for (int i = 0; i < 40; ++i)
        ui_->mouse_event(window.x, window.y, mouse_button::middle, mouse_state::wheel_backward);
    EXPECT_EQ(graph_->zoom_ratio(), tree_graph::max_zoom_ratio);
    EXPECT_EQ(of_kind(event_zoom).back().d_value, 1.0);
}

TEST_F(tree_graph_ui_test, an_element_dragged_in_is_previewed_and_dropped_on_the_grid)
{
    using namespace tree_graph_test_detail;
    graph_->set_accept_drop(true, {77}, {});
    graph_->set_snap_to_grid_enabled(true);
    probe* source = nullptr;
    panel(400, {340, 250}, {40, 30}, 401, source);
    source->on_mouse = [this](const vglui::mouse_event& mouse) {
        if (mouse.state == mouse_state::drag && !ui_->is_dragging()) {
            drag_data drag;
            drag.source_id = 77;
            drag.source_string_id = "modules";
            drag.item_id = 12;
            drag.item_text = "blur";
            ui_->start_drag(drag);
        }
    };
    ui_->mouse_event(350, 260, mouse_button::left, mouse_state::press);
    ui_->mouse_event(352, 260, mouse_button::none, mouse_state::unset);
    ASSERT_TRUE(ui_->is_dragging());

    // First drag-over: b_value true, position unsnapped; the owner answers with the preview box.
    move({1105 - 44, 1030 - 14});
    auto over = of_kind(35);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_TRUE(over[0].b_value);
    EXPECT_EQ(over[0].a_data, 1061);
    EXPECT_EQ(over[0].caller_id, 12);
    EXPECT_EQ(over[0].s_value, "modules");
    graph_->set_preview_box(box(-1, {0, 0}, {}, {}));
    move({1105 - 44, 1030 - 14});
    over = of_kind(35);
    ASSERT_EQ(over.size(), 2u);
    EXPECT_FALSE(over[1].b_value);
    EXPECT_EQ(over[1].a_data, 1100 - 44) << "snapped once the preview is known";
    EXPECT_EQ(over[1].b_data, 1032 - 14);
    EXPECT_TRUE(graph_->preview_box().active);

    release({1105 - 44, 1030 - 14});
    const auto dropped = of_kind(event_drop);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_TRUE(dropped[0].b_value);
    EXPECT_EQ(dropped[0].a_data, 1056);
    EXPECT_EQ(dropped[0].b_data, 1018);
    EXPECT_EQ(dropped[0].caller_string_id, "blur");
    EXPECT_EQ(dropped[0].i_value, 77);
    EXPECT_EQ(dropped[0].d_data, -1);
    EXPECT_FALSE(graph_->preview_box().active);
}

TEST_F(tree_graph_ui_test, boxes_and_links_are_drawn_where_they_belong)
{
    using namespace tree_graph_test_detail;
    ::vesk::test::gl_test_target target(width, height);
    ASSERT_TRUE(target.is_complete());
    graph_->set_type_colours({{"image", {0.0, 1.0, 0.0}}});
    graph_->add_box(box(1, {1040, 1020}, {}, {slot(0, "image")}));
    graph_->add_box(box(2, {1040, 1120}, {slot(0, "image")}, {}));
    graph_->boxes()[1].selected = true;
    graph_->add_link(link(9, 1, 0, 2, 0));

    draw_frame();
    const point a = at({1040, 1020});
    EXPECT_TRUE(near_colour(pixel(target, a + point{0, 14}), 51, 51, 51))
        << "frame " << pixel(target, a + point{0, 14});
    EXPECT_TRUE(near_colour(pixel(target, a + point{80, 14}), 34, 34, 34))
        << "body " << pixel(target, a + point{80, 14});
    EXPECT_TRUE(near_colour(pixel(target, a + point{80, 4}), 102, 102, 102)) << "slot band";
    const point b = at({1040, 1120});
    EXPECT_TRUE(near_colour(pixel(target, b + point{0, 14}), 255, 255, 255)) << "selected frame";
    EXPECT_TRUE(near_colour(pixel(target, a + point{-10, 14}), 51, 51, 51)) << "background";
    EXPECT_TRUE(near_colour(pixel(target, a + point{100, 14}), 51, 51, 51)) << "nothing right of the box";

    // The vertical link between the two slots in its type's colour, not beside it.
    const point mid = at({1047, 1085});
    const ::vesk::test::rgba8 on_link = pixel(target, mid + point{-1, 0});
    EXPECT_GT(on_link.g, 130) << on_link; // smoothed line edges
    EXPECT_LT(on_link.r, 60) << on_link;
    EXPECT_TRUE(near_colour(pixel(target, mid + point{4, 0}), 51, 51, 51)) << pixel(target, mid + point{4, 0});

    // A selected link is white.
    graph_->links()[0].selected = true;
    draw_frame();
    const ::vesk::test::rgba8 selected = pixel(target, mid + point{-1, 0});
    EXPECT_GT(selected.r, 130) << selected;
    EXPECT_EQ(selected.r, selected.g) << selected;

    // A thumbnail keeps its aspect ratio, centred in the box below the title: a 4 x 2 picture in an area
    // 84 wide and 58 high is drawn 42 high from 8 below the area's top.
    gl::texture_rectangle picture(true);
    std::vector<uint8_t> red(4 * 2 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = red[i + 3] = 255;
    picture.put_data(4, 2, red.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    graph_->set_thumbnails({{1, picture}});
    ASSERT_EQ(graph_->boxes()[0].height, 88);
    graph_->boxes()[1].y = 1200;
    draw_frame();
    EXPECT_TRUE(near_colour(pixel(target, a + point{44, 22 + 8 + 21}), 255, 0, 0)) << pixel(target, a + point{44, 51});
    EXPECT_TRUE(near_colour(pixel(target, a + point{44, 22 + 8 + 43}), 34, 34, 34)) << "below the picture";
    EXPECT_TRUE(near_colour(pixel(target, a + point{44, 22 + 4}), 34, 34, 34)) << "above the picture";
    graph_->set_thumbnails({});

    // The dotted grid lightens some pixels of the empty canvas, and is left out once its cells get small.
    auto lit_pixels = [&]() {
        const std::vector<uint8_t> all = target.pixels();
        const point g = graph_->global_position();
        int lit = 0;
        for (int y = g.y; y < g.y + 200; ++y)
            for (int x = g.x; x < g.x + 300; ++x)
                if (all[size_t(((height - 1 - y) * width + x) * 4)] > 60)
                    ++lit;
        return lit;
    };
    graph_->links().clear();
    graph_->boxes().clear();
    draw_frame();
    EXPECT_EQ(lit_pixels(), 0);
    graph_->set_grid_rendered(true);
    draw_frame();
    EXPECT_GT(lit_pixels(), 500);
    const point centre = graph_->global_position() + point{150, 100};
    for (int i = 0; i < 5; ++i)
        ui_->mouse_event(centre.x, centre.y, mouse_button::middle, mouse_state::wheel_backward);
    ASSERT_GT(graph_->zoom_ratio(), 2.0);
    draw_frame();
    EXPECT_EQ(lit_pixels(), 0);
}

} // namespace vesk::vglui::test
