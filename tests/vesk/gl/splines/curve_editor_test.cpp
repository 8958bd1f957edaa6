#include "tests/vesk/gl/splines/splines_test_support.h"

#include "tests/support/test_support.h"

#include "vesk/gl/splines/curve_editor_interface.h"
#include "vesk/gl/splines/curve_editor_widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::gl::splines {
namespace {

using test_support::log_count;

curve_entry entry(int32_t id, const std::string& name)
{
    curve_entry e;
    e.id = id;
    e.name = name;
    e.enabled = true;
    return e;
}

std::string write_text(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
    return path.string();
}

// An editor with one current curve (id 1) and its widget, 100 x 100 pixels at (0, 0), drawn once (so the
// knobs have positions).
struct editor_fixture {
    curve_editor_interface editor{"test"};
    curve_editor_widget widget{"curve widget", 1002};
    std::vector<curve_editor_event> events;

    editor_fixture()
    {
        widget.set_size(100, 100);
        widget.set_event_sink([this](const curve_editor_event& e) { events.push_back(e); });
        editor.attach_widget(&widget);
        editor.add_curve(entry(1, "path"));
        editor.reset_curve(1);
        editor.refresh_widget();
        widget.draw_origin_ = {0, 0};
        widget.draw_size_ = {100, 100};
        widget.refresh();
    }
    const std::vector<control_point<2>>& points() const { return widget.curve_.curve.control_points; }
    bool mouse(curve_editor_mouse_button button, curve_editor_mouse_action action, int32_t x, int32_t y,
               int32_t press_x = 0, int32_t press_y = 0, bool ctrl = false, bool shift = false)
    {
        curve_editor_mouse_event e;
        e.button = button;
        e.action = action;
        e.local_x = e.current_x = x;
        e.local_y = e.current_y = y;
        e.press_x = press_x;
        e.press_y = press_y;
        e.ctrl = ctrl;
        e.shift = shift;
        return widget.mouse_event(e);
    }
};

TEST(curve_editor_interface, curves_are_registered_once_by_a_valid_id)
{
    curve_editor_interface editor("scene");
    const int invalid = log_count("curve_editor_interface::add_curve : invalid curve id");
    editor.add_curve(entry(-1, "nothing"));
    EXPECT_EQ(log_count("curve_editor_interface::add_curve : invalid curve id"), invalid + 1);
    EXPECT_TRUE(editor.curves().empty());

    editor.add_curve(entry(4, "first"));
    EXPECT_EQ(editor.current_curve_id(), -1); // no widget yet: registered, not current
    const int again = log_count("curve_editor_interface::add_curve : curve already added : second");
    editor.add_curve(entry(4, "second"));
    EXPECT_EQ(log_count("curve_editor_interface::add_curve : curve already added : second"), again + 1);
    EXPECT_EQ(editor.curves().at(4).name, "first");

    const int unknown = log_count("curve_editor_interface::get_curve : invalid curve id");
    const auto none = editor.get_curve(9);
    EXPECT_EQ(log_count("curve_editor_interface::get_curve : invalid curve id"), unknown + 1);
    EXPECT_TRUE(none.control_points.empty());
    EXPECT_EQ(none.selected_point, -1);

    curve_editor_widget widget("w", 7);
    editor.attach_widget(&widget);
    editor.add_curve(entry(5, "third"));
    EXPECT_EQ(editor.current_curve_id(), 5);
    EXPECT_EQ(widget.curve_.name, "third");
    editor.select_curve(4);
    EXPECT_EQ(widget.curve_.name, "first");
    editor.set_curve_color({1, 0, 0, 1});
    EXPECT_EQ(widget.curve_.color, (math::vector<4, double>{1, 0, 0, 1}));
}

TEST(curve_editor_interface, reset_curve_makes_the_diagonal)
{
    curve_editor_interface editor("scene");
    editor.add_curve(entry(2, "c"));
    editor.reset_curve(2);
    const auto curve = editor.get_curve(2);
    ASSERT_EQ(curve.control_points.size(), 2u);
    EXPECT_EQ(curve.control_points[0].id, 0);
    EXPECT_EQ(curve.control_points[1].id, 1);
    EXPECT_EQ(curve.control_points[0].ease_out, (math::vector<2, double>{0.333333, 0.333333}));
    EXPECT_EQ(curve.control_points[1].ease_in, (math::vector<2, double>{0.666666, 0.666666}));
    EXPECT_EQ(curve.control_points[1].interpolation_type, interpolation_auto_bezier);
    EXPECT_EQ(curve.selected_point, 1);
}

TEST(curve_files, export_then_import_gives_the_same_points)
{
    vesk::test::temp_dir dir;
    curve_editor_interface editor("scene");
    curve_editor_widget widget("w", 1);
    editor.attach_widget(&widget);
    editor.add_curve(entry(1, "c"));
    editor.reset_curve(1);
    const std::string base = (dir.path() / "curve").string();
    ASSERT_TRUE(editor.on_export(base));
    const std::string written = vesk::test::read_file(base + ".crv");
    EXPECT_EQ(written.substr(0, 28), "<curve>\n<type> xml </type>\n\n");
    EXPECT_NE(written.find("<ease_out> 0.333333 0.333333 </ease_out>\n</point>\n"), std::string::npos);

    editor.set_curve_points({});
    ASSERT_TRUE(editor.on_import(base + ".crv"));
    const auto curve = editor.get_curve(1);
    ASSERT_EQ(curve.control_points.size(), 2u);
    EXPECT_EQ(curve.control_points[0].ease_out, (math::vector<2, double>{0.333333, 0.333333}));
    EXPECT_EQ(curve.control_points[1].ease_in, (math::vector<2, double>{0.666666, 0.666666}));
    EXPECT_EQ(curve.control_points[1].position, (math::vector<2, double>{1, 1}));
    EXPECT_EQ(curve.control_points[0].id, -1);
    EXPECT_EQ(editor.min_x(), 0);
    EXPECT_EQ(editor.max_y(), 1);

    // A path holding ".crv" anywhere is used as it is.
    ASSERT_TRUE(editor.on_export((dir.path() / "a.crv.bak").string()));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "a.crv.bak"));
}

// A write that fails half-way (here: the file-size limit, as a full disk would) must leave the curve file
// that was there, whole. The export runs in a child process so the limit stays there.
TEST(curve_files, an_export_that_fails_mid_write_leaves_the_old_file)
{
    vesk::test::temp_dir dir;
    const std::string target = (dir.path() / "curve.crv").string();
    const std::string old_text = "<curve>\n<type> xml </type>\n\n</curve>\n";
    vesk::test::write_file(target, old_text);

    curve_editor_interface editor("scene");
    curve_editor_widget widget("w", 1);
    editor.attach_widget(&widget);
    editor.add_curve(entry(1, "c"));
    editor.reset_curve(1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of ending the process
        const rlimit limit{48, 48};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(editor.on_export(target) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the exporting child died";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the export reported success";
    EXPECT_EQ(vesk::test::read_file(target), old_text);
    // Nothing is left beside it.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        static_cast<void>(e);
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST(curve_files, a_basic_file_is_normalised_sorted_and_given_handles)
{
    vesk::test::temp_dir dir;
    curve_editor_interface editor("scene");
    curve_editor_widget widget("w", 1);
    editor.attach_widget(&widget);
    editor.add_curve(entry(1, "c"));
    const std::string path =
        write_text(dir.path() / "basic.crv", "<curve>\r\n<type> basic </type>\r\n10 0\r\n30 100\n\t20 50\n</curve>\n");
    ASSERT_TRUE(editor.on_import(path));
    const auto curve = editor.get_curve(1);
    ASSERT_EQ(curve.control_points.size(), 3u);
    EXPECT_EQ(curve.control_points[1].position, (math::vector<2, double>{0.5, 0.5}));
    EXPECT_EQ(curve.control_points[2].position, (math::vector<2, double>{1, 1}));
    EXPECT_NEAR(curve.control_points[1].ease_in.x(), 1.0 / 6, 1e-12);
    EXPECT_NEAR(curve.control_points[1].ease_out.y(), 2.0 / 3, 1e-12);
    EXPECT_EQ(curve.control_points[0].ease_in, (math::vector<2, double>{0, 0}));
    EXPECT_EQ(editor.min_x(), 10);
    EXPECT_EQ(editor.max_x(), 30);
    EXPECT_EQ(editor.max_y(), 100);
    EXPECT_EQ(widget.curve_.curve.control_points.size(), 3u); // the widget was refreshed
}

TEST(curve_files, handles_read_from_a_file_are_normalised_with_their_points)
{
    vesk::test::temp_dir dir;
    curve_editor_interface editor("scene");
    curve_editor_widget widget("w", 1);
    editor.attach_widget(&widget);
    editor.add_curve(entry(1, "c"));
    // Written in user units (x 0 .. 200, y 0 .. 50); the second token is not "<type>", so it is xml.
    const std::string path = write_text(dir.path() / "units.crv",
                                        "<curve>\n<comment>\n<point>\n<ease_out> 50 0 </ease_out>\n"
                                        "<position> 0 0 </position>\n<legacy> 1 </legacy>\n</point>\n"
                                        "<point> <position> 200 50 </position> <ease_in> 150 50 </ease_in> </point>\n"
                                        "<point> <position> 100 25 </position> </point>\n</curve>\n");
    ASSERT_TRUE(editor.on_import(path));
    const auto curve = editor.get_curve(1);
    ASSERT_EQ(curve.control_points.size(), 3u);
    EXPECT_EQ(curve.control_points[0].ease_out, (math::vector<2, double>{0.25, 0}));
    EXPECT_EQ(curve.control_points[1].position, (math::vector<2, double>{0.5, 0.5}));
    EXPECT_EQ(curve.control_points[1].ease_in, (math::vector<2, double>{0, 0})); // none in the file
    EXPECT_EQ(curve.control_points[2].ease_in, (math::vector<2, double>{0.75, 1}));
    EXPECT_EQ(curve.control_points[2].interpolation_type, interpolation_auto_bezier);
}

TEST(curve_files, single_points_and_missing_curves)
{
    vesk::test::temp_dir dir;
    curve_editor_interface editor("scene");
    curve_editor_widget widget("w", 1);
    editor.attach_widget(&widget);
    const std::string path = write_text(dir.path() / "one.crv", "<curve> <type> basic </type> 5 7 </curve>");
    // No current curve: the view range is set all the same, no point is kept.
    ASSERT_TRUE(editor.on_import(path));
    EXPECT_EQ(editor.min_x(), 5);
    EXPECT_EQ(editor.max_x(), 5);
    editor.add_curve(entry(1, "c"));
    ASSERT_TRUE(editor.on_import(path));
    EXPECT_EQ(editor.get_curve(1).control_points.at(0).position, (math::vector<2, double>{5, 7}));
}

TEST(curve_files, bad_files_are_refused_and_change_nothing)
{
    vesk::test::temp_dir dir;
    struct case_t {
        const char* text;
        const char* message;
    };
    std::string many = "<curve> <type> basic </type>";
    for (int i = 0; i < 70000; ++i)
        many += " 1 2";
    many += " </curve>";
    std::string long_token = "<curve> <type> basic </type> " + std::string(100000, '7') + " 1 </curve>";
    const case_t cases[] = {
        {"hello", "invalid curve file format"},
        {"", "invalid curve file format"},
        {"<curve> <type> xml </type> </curve>", "empty curve file"},
        {"<curve> <type> basic </type> 1 two </curve>", "nothing was imported"},
        {"<curve> <type> xml </type> <point> <position> 1 nan </position> </point> </curve>", "nothing was imported"},
        {"<curve> <type> xml </type> <point> <ease_in> 1e999 0 </ease_in> </point> </curve>", "nothing was imported"},
        {many.c_str(), "nothing was imported"},
        {long_token.c_str(), "nothing was imported"},
        // The second token is not "<type>": xml, and that token does not start a point.
        {"<curve> <point> <position> 1 1 </position> </point> </curve>", "empty curve file"},
    };
    int n = 0;
    for (const case_t& c : cases) {
        curve_editor_interface editor("scene");
        curve_editor_widget widget("w", 1);
        editor.attach_widget(&widget);
        editor.add_curve(entry(1, "c"));
        editor.reset_curve(1);
        const int before = log_count(c.message);
        const std::string path = write_text(dir.path() / ("bad" + std::to_string(n++) + ".crv"), c.text);
        EXPECT_FALSE(editor.on_import(path)) << c.text;
        EXPECT_GT(log_count(c.message), before) << c.message;
        EXPECT_EQ(editor.get_curve(1).control_points.size(), 2u);
        EXPECT_EQ(editor.max_x(), 1);
    }
    curve_editor_interface editor("scene");
    const int missing = log_count("curve_editor_interface::on_import : failted to open curve file");
    EXPECT_FALSE(editor.on_import((dir.path() / "absent.crv").string()));
    EXPECT_EQ(log_count("curve_editor_interface::on_import : failted to open curve file"), missing + 1);
    EXPECT_FALSE(editor.on_export((dir.path() / "no_such_folder" / "x").string()));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no_such_folder"));
}

TEST(curve_editor_widget, picking_moving_adding_and_deleting_points)
{
    editor_fixture f;
    // Press on the end point (1, 1) at the top right, then drag: the end point moves only vertically.
    EXPECT_TRUE(f.mouse(curve_editor_mouse_button::left, curve_editor_mouse_action::press, 99, 1));
    EXPECT_EQ(f.widget.current_index_, 1);
    EXPECT_EQ(f.widget.pick_part_, part_position);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].event_type, curve_editor_event_points);
    EXPECT_TRUE(f.events[0].b_value);
    EXPECT_EQ(f.events[0].i_value, 1);
    f.mouse(curve_editor_mouse_button::left, curve_editor_mouse_action::drag, 80, 21, 99, 1);
    EXPECT_EQ(f.points()[1].position, (math::vector<2, double>{1, 0.8}));
    EXPECT_FALSE(f.events.back().b_value);
    f.mouse(curve_editor_mouse_button::left, curve_editor_mouse_action::release, 80, 21);
    EXPECT_EQ(f.widget.pick_part_, part_none);

    // A double-click between the points adds one on the curve at the mouse's x.
    f.mouse(curve_editor_mouse_button::left, curve_editor_mouse_action::double_click, 50, 10);
    ASSERT_EQ(f.points().size(), 3u);
    EXPECT_EQ(f.widget.current_index_, 1);
    EXPECT_NEAR(f.points()[1].position.x(), 0.5, 0.002);
    const auto on_curve = evaluate({f.points()[0], f.points()[2]}, 0.5);
    EXPECT_NEAR(f.points()[1].position.y(), on_curve.y(), 0.002);
    EXPECT_EQ(f.points()[1].interpolation_type, interpolation_auto_bezier);

    // A double-click on an existing point adds nothing.
    f.mouse(curve_editor_mouse_button::left, curve_editor_mouse_action::double_click, 0, 99);
    EXPECT_EQ(f.points().size(), 3u);

    // Dragging the inner point right past nothing, with shift (keeps x) and ctrl (keeps y).
    const auto middle = f.points()[1].position;
    const int32_t mx = static_cast<int32_t>(std::lround(middle.x() * 100));
    const int32_t my = static_cast<int32_t>(std::lround((1 - middle.y()) * 100));
    f.mouse(curve_editor_mouse_button::left, curve_editor_mouse_action::press, mx, my);
    ASSERT_EQ(f.widget.current_index_, 1);
    f.mouse(curve_editor_mouse_button::left, curve_editor_mouse_action::drag, mx + 10, my - 10, mx, my, false, true);
    EXPECT_NEAR(f.points()[1].position.x(), middle.x(), 1e-12);
    EXPECT_NEAR(f.points()[1].position.y(), middle.y() + 0.1, 1e-12);
    f.mouse(curve_editor_mouse_button::left, curve_editor_mouse_action::drag, mx + 10, my - 10, mx, my, true, false);
    EXPECT_NEAR(f.points()[1].position.x(), middle.x() + 0.1, 1e-12);
    EXPECT_NEAR(f.points()[1].position.y(), middle.y(), 1e-12);
    f.mouse(curve_editor_mouse_button::left, curve_editor_mouse_action::release, mx + 10, my - 10);

    // The right button deletes an inner point but not an end point.
    const auto inner = f.points()[1].position;
    f.mouse(curve_editor_mouse_button::right, curve_editor_mouse_action::press,
            static_cast<int32_t>(std::lround(inner.x() * 100)),
            static_cast<int32_t>(std::lround((1 - inner.y()) * 100)));
    EXPECT_EQ(f.points().size(), 2u);
    f.mouse(curve_editor_mouse_button::right, curve_editor_mouse_action::press, 0, 99);
    EXPECT_EQ(f.points().size(), 2u);
}

TEST(curve_editor_widget, moves_keep_the_order_and_the_unit_square)
{
    editor_fixture f;
    f.editor.set_curve_points({});
    auto& points = f.widget.curve_.curve.control_points;
    for (double x : {0.0, 0.3, 0.6, 1.0}) {
        control_point<2> p;
        p.position = {x, x};
        p.interpolation_type = interpolation_auto_bezier;
        points.push_back(p);
    }
    f.widget.refresh();
    f.widget.current_index_ = 1;
    f.widget.reload_current_point();
    f.widget.move_current_control_point(0.4, 0.0); // past its right neighbour
    EXPECT_EQ(f.widget.current_index_, 2);
    EXPECT_NEAR(points[2].position.x(), 0.7, 1e-12);
    EXPECT_NEAR(points[1].position.x(), 0.6, 1e-12);
    f.widget.move_current_control_point(2.0, 2.0);
    EXPECT_EQ(f.widget.current_index_, 2);
    EXPECT_NEAR(points[2].position.x(), 0.999999, 1e-12);
    EXPECT_EQ(points[2].position.y(), 1.0);
    EXPECT_EQ(points[3].position.x(), 1.0);

    f.widget.current_index_ = 7;
    const int invalid = log_count("curve_editor_widget::move_current_control_point : invalid control point");
    f.widget.move_current_control_point(0.1, 0.1);
    EXPECT_EQ(log_count("curve_editor_widget::move_current_control_point : invalid control point"), invalid + 1);
    const int divisions = log_count("curve_editor_widget::set_grid_divisions : invalid division");
    f.widget.set_grid_divisions(0);
    EXPECT_EQ(log_count("curve_editor_widget::set_grid_divisions : invalid division"), divisions + 1);
    EXPECT_EQ(f.widget.grid_divisions_, 4);
}

TEST(curve_editor_widget, handles_sit_a_third_of_the_gap_away_and_drawn_fifty_pixels_out)
{
    editor_fixture f;
    auto& points = f.widget.curve_.curve.control_points;
    points[1].ease_in = {0.9, 0.95}; // slope 0.5
    f.widget.refresh();
    EXPECT_NEAR(points[1].ease_in.x(), 1 - 1.0 / 3, 1e-12);
    EXPECT_NEAR(points[1].ease_in.y(), 1 - 0.5 / 3, 1e-12);
    const double l = std::sqrt(1.0 + 0.25);
    EXPECT_NEAR(points[1].draw_ease_in.x(), 100 - 1.0 / l * 50, 1e-9);
    EXPECT_NEAR(points[1].draw_ease_in.y(), 0 + 0.5 / l * 50, 1e-9);

    // A disabled curve takes no pick.
    f.widget.curve_.enabled = false;
    f.widget.current_index_ = -1;
    f.mouse(curve_editor_mouse_button::left, curve_editor_mouse_action::press, 0, 99);
    EXPECT_EQ(f.widget.current_index_, -1);

    // Middle drags and the wheel become scroll and zoom events.
    f.events.clear();
    f.mouse(curve_editor_mouse_button::middle, curve_editor_mouse_action::press, 10, 10);
    f.mouse(curve_editor_mouse_button::middle, curve_editor_mouse_action::drag, 15, 7);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].event_type, curve_editor_event_scroll);
    EXPECT_EQ(f.events[0].a_data, 5);
    EXPECT_EQ(f.events[0].b_data, -3);
    f.mouse(curve_editor_mouse_button::middle, curve_editor_mouse_action::wheel_back, 40, 60);
    EXPECT_EQ(f.events[1].event_type, curve_editor_event_zoom);
    EXPECT_EQ(f.events[1].i_value, 1);
    EXPECT_EQ(f.events[1].type, 33);
    EXPECT_EQ(f.events[1].id, 1002);
}

class curve_editor_drawing_test : public test_support::splines_gl_test {};

TEST_F(curve_editor_drawing_test, the_widget_draws_background_grid_curve_and_points)
{
    pixel_projection();
    curve_editor_widget widget("w", 1);
    widget.set_size(size, size);
    widget.curve_ = entry(1, "c");
    widget.curve_.color = {1, 0, 0, 1};
    widget.curve_.curve.control_points.resize(2);
    auto& p = widget.curve_.curve.control_points;
    p[0].position = {0, 0.5};
    p[0].ease_out = {1.0 / 3, 0.5};
    p[1].position = {1, 0.5};
    p[1].ease_in = {2.0 / 3, 0.5};
    widget.ease_points_enabled_ = false;
    widget.on_draw(0, 0, 1.0f);
    EXPECT_EQ(widget.draw_size_, (std::array<int32_t, 2>{size, size}));
    // Background grey (26), the grid lines at quarters, the red curve across the middle.
    EXPECT_EQ(target->pixel(5, 5).r, 26);
    // The line at x = 16 lands on one of the two columns beside it.
    EXPECT_GE(std::max(target->pixel(15, 5).r, target->pixel(16, 5).r), 76);
    const auto curve = target->pixel(40, size / 2);
    EXPECT_GT(curve.r, 200);
    EXPECT_LT(curve.g, 60);
    // The points: dark blue, 7 pixels.
    const auto point = target->pixel(2, size / 2);
    EXPECT_GT(point.b, 100);
    EXPECT_EQ(vesk::test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::gl::splines
