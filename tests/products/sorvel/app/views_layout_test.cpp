// The windows the views build from a server's record, checked on the X server (xdotool, xwininfo): the
// default layout for each output count, the single-window layout, the per-display layout on the test's own
// display, the show and hide rule, the unmapped "dummy" window, and the timing line at destruction; and the
// output viewports of a projector view.

#include "tests/products/sorvel/app/views_fixture.h"

#include "products/sorvel/app/projector_view.h"
#include "vesk/core/log_manager.h"
#include "vesk/system/os_display_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace sorvel::test {
namespace {

struct window_expectation {
    int x, y, width, height;
    bool main_view;
    int projector; // index in the projector view list; -1: none
    bool canvas_view;
    bool shown; // after show_dialogs(true)
};

struct projector_expectation {
    std::vector<int> indices;
    int width, height;
};

struct layout_case {
    const char* name;
    int32_t sorvel_type;
    int outputs;
    bool canvas;
    int pw, ph, cw, ch;
    int x_offset;
    int ui_width, ui_height;
    std::vector<projector_expectation> projectors;
    std::vector<window_expectation> windows;
};

void prepare(sorvel_data& record, const layout_case& c)
{
    record.sorvel_type = c.sorvel_type;
    record.auto_window_creation = false;
    for (int i = 0; i < c.outputs; ++i)
        record.add_output(true);
    record.ui_options.draw_canvas_view = c.canvas;
    record.ui_options.projector_resolution_x = c.pw;
    record.ui_options.projector_resolution_y = c.ph;
    record.ui_options.controller_resolution_x = c.cw;
    record.ui_options.controller_resolution_y = c.ch;
    record.ui_options.projector_x_offset = c.x_offset;
}

int projector_index(const views& v, const projector_view* projector)
{
    const auto& list = v.get_projector_views();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == projector)
            return int(i);
    return -1;
}

void expect_layout(views& v, const layout_case& c)
{
    SCOPED_TRACE(c.name);
    ASSERT_EQ(v.get_projector_views().size(), c.projectors.size());
    for (size_t i = 0; i < c.projectors.size(); ++i) {
        const projector_view& p = *v.get_projector_views()[i];
        EXPECT_EQ(p.output_indices, c.projectors[i].indices) << "projector view " << i;
        EXPECT_EQ(p.width, c.projectors[i].width) << "projector view " << i;
        EXPECT_EQ(p.height, c.projectors[i].height) << "projector view " << i;
    }
    EXPECT_EQ(v.get_view().ui_width, c.ui_width);
    EXPECT_EQ(v.get_view().ui_height, c.ui_height);
    ASSERT_EQ(v.number_of_dialogs(), int(c.windows.size()));
    v.show_dialogs(true);
    auto shows = [](const window_expectation& w) {
        return [&w](const x_window& x) {
            return x.width == w.width && x.height == w.height && x.x == w.x && x.y == w.y && x.mapped == w.shown;
        };
    };
    const std::vector<x_window> on_screen =
        x_windows_when(sorvel_dialog::window_title, [&](const std::vector<x_window>& found) {
            return found.size() == c.windows.size() &&
                   std::all_of(c.windows.begin(), c.windows.end(), [&](const window_expectation& w) {
                       return std::any_of(found.begin(), found.end(), shows(w));
                   });
        });
    ASSERT_EQ(on_screen.size(), c.windows.size());
    for (size_t i = 0; i < c.windows.size(); ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        const window_expectation& w = c.windows[i];
        sorvel_dialog* dialog = v.get_dialog(int(i));
        EXPECT_EQ(dialog->get_view() != nullptr, w.main_view);
        EXPECT_EQ(projector_index(v, dialog->get_projector_view()), w.projector);
        EXPECT_EQ(dialog->get_canvas_view(), w.canvas_view);
        EXPECT_EQ(dialog->is_visible(), w.shown);
        EXPECT_NE(dialog->get_context()->get_hglrc(), nullptr);
        EXPECT_TRUE(std::any_of(on_screen.begin(), on_screen.end(), shows(w)))
            << "no X window at " << w.x << "," << w.y << " " << w.width << "x" << w.height
            << (w.shown ? " mapped" : " unmapped");
    }
}

TEST_F(views_test, default_layout_follows_the_output_count_and_the_canvas_view)
{
    const layout_case cases[] = {
        {"controller with outputs: the UI window alone",
         0,
         2,
         true,
         640,
         360,
         1280,
         720,
         1920,
         1280,
         720,
         {{{0, 1}, 1280, 360}},
         {{0, 0, 1280, 720, true, -1, true, true}, {0, 0, 1920, 1080, false, -1, false, false}}},
        {"one output beside the UI",
         2,
         1,
         true,
         800,
         600,
         1024,
         768,
         1920,
         1024,
         768,
         {{{0}, 800, 600}},
         {{0, 0, 1024, 768, true, -1, true, true}, {1024, 0, 800, 600, false, 0, false, true}}},
        {"two outputs, no projector x offset: the output window at x 0",
         1,
         2,
         true,
         640,
         360,
         1024,
         768,
         0,
         1024,
         768,
         {{{0, 1}, 1280, 360}},
         {{0, 0, 1024, 768, true, -1, true, true}, {0, 0, 1280, 360, false, 0, false, true}}},
        {"three outputs with the 1280 triple-head code",
         2,
         3,
         true,
         12803,
         720,
         1024,
         768,
         1920,
         1024,
         768,
         {{{}, 1280, 720}, {{0, 1, 2}, 3840, 720}},
         {{0, 0, 1024, 768, true, -1, true, true}, {1024, 0, 3840, 720, false, 1, false, true}}},
        {"four outputs: two windows of two",
         2,
         4,
         true,
         640,
         480,
         1024,
         768,
         1920,
         1024,
         768,
         {{{0, 1}, 1280, 480}, {{2, 3}, 1280, 480}},
         {{0, 0, 1280, 480, true, 0, false, true}, {1280, 0, 1280, 480, false, 1, false, true}}},
        {"five outputs with the canvas: no projector view, the UI window alone",
         2,
         5,
         true,
         640,
         480,
         1024,
         768,
         1920,
         1024,
         768,
         {},
         {{0, 0, 1024, 768, true, -1, true, true}, {0, 0, 1920, 1080, false, -1, false, true}}},
        {"two outputs without the canvas: one window of outputs with the main view",
         2,
         2,
         false,
         640,
         360,
         1024,
         768,
         1920,
         640,
         360,
         {{{0, 1}, 1280, 360}},
         {{0, 0, 1280, 360, true, 0, false, true}}},
    };
    for (const layout_case& c : cases) {
        views_ = std::make_unique<test_views>();
        views_->set_controller(&controller_);
        prepare(record(), c);
        views_->set_initialized(false);
        views_->init(false);
        views_->set_initialized(true);
        expect_layout(*views_, c);
    }
}

TEST_F(views_test, five_outputs_with_the_canvas_log_the_missing_projector_window)
{
    layout_case c{"five", 2, 5, true, 640, 480, 1024, 768, 1920, 1024, 768, {}, {}};
    prepare(record(), c);
    views_->init(false);
    const auto messages = vesk::log_manager::instance()->messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const vesk::log_entry& entry) {
        return entry.text.find("views::set_default_dialog_layout() - no projector window") != std::string::npos;
    }));
}

TEST_F(views_test, single_window_spans_the_ui_and_every_output)
{
    struct output_place {
        int c_width, c_height, o_x, o_y;
    };
    struct single_case {
        const char* name;
        bool custom;
        bool canvas;
        std::vector<output_place> outputs;
        int projector_width, projector_height;
        int window_width, window_height;
    };
    const single_case cases[] = {
        {"three outputs beside the UI",
         false,
         true,
         {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
         3840,
         720,
         5760,
         1080},
        {"custom sizes: placed outputs and outputs one after the other",
         true,
         true,
         {{0, 0, 0, -1}, {300, -1, -1, -1}, {200, 500, -1, 100}},
         1780,
         720,
         1920,
         1080},
        {"outputs alone without the canvas", false, false, {{-1, -1, -1, -1}, {-1, -1, -1, -1}}, 2560, 720, 2560, 720},
    };
    for (const single_case& c : cases) {
        SCOPED_TRACE(c.name);
        views_ = std::make_unique<test_views>();
        views_->set_controller(&controller_);
        record().sorvel_type = sorvel_type_display;
        record().auto_window_creation = false;
        record().ui_options.custom_projector_resolution = c.custom;
        record().ui_options.draw_canvas_view = c.canvas;
        record().ui_options.projector_resolution_x = 1280;
        record().ui_options.projector_resolution_y = 720;
        record().ui_options.controller_resolution_x = 1920;
        record().ui_options.controller_resolution_y = 1080;
        for (const output_place& place : c.outputs) {
            sorvel_output* output = record().add_output(true);
            output->c_width = place.c_width;
            output->c_height = place.c_height;
            output->o_x = place.o_x;
            output->o_y = place.o_y;
        }
        views_->init(false);
        views_->reset_dialogs(false);
        ASSERT_EQ(views_->number_of_dialogs(), 1);
        ASSERT_EQ(views_->get_projector_views().size(), 1u);
        const projector_view& projector = *views_->get_projector_views()[0];
        EXPECT_EQ(projector.width, c.projector_width);
        EXPECT_EQ(projector.height, c.projector_height);
        EXPECT_EQ(views_->get_dialog(0)->get_projector_view(), &projector);
        EXPECT_EQ(views_->get_dialog(0)->get_view(), &views_->get_view());
        const std::vector<x_window> on_screen =
            x_windows_when(sorvel_dialog::window_title, [&](const std::vector<x_window>& found) {
                return found.size() == 1 && found[0].width == c.window_width && found[0].mapped;
            });
        ASSERT_EQ(on_screen.size(), 1u);
        EXPECT_EQ(on_screen[0].width, c.window_width);
        EXPECT_EQ(on_screen[0].height, c.window_height);
        EXPECT_TRUE(on_screen[0].mapped);
    }
}

TEST_F(views_test, per_display_layout_covers_each_display_of_the_x_server)
{
    const std::vector<vesk::system::display_layout> displays = vesk::system::get_display_descriptions();
    ASSERT_FALSE(displays.empty());
    const vesk::system::display_layout& first = displays[0];
    int width = 0;
    for (const auto& part : first.parts)
        width += part.width;
    const int height = first.parts.back().height;

    for (const bool canvas : {true, false}) {
        SCOPED_TRACE(canvas ? "canvas on" : "canvas off");
        views_ = std::make_unique<test_views>();
        views_->set_controller(&controller_);
        record().sorvel_type = sorvel_type_display;
        record().auto_window_creation = true;
        record().ui_options.draw_canvas_view = canvas;
        record().ui_options.displays.clear();
        views_->init(true);
        EXPECT_TRUE(same_displays(record().ui_options.displays, displays));
        ASSERT_EQ(views_->number_of_dialogs(), int(displays.size()));
        sorvel_dialog* main = views_->get_dialog(0);
        EXPECT_EQ(main->get_view(), &views_->get_view());
        EXPECT_EQ(views_->get_view().ui_width, width / (first.span_mode + 1));
        EXPECT_EQ(views_->get_view().ui_height, height);
        // The UI takes the first tile: a display of one tile then has no output in the main window.
        const bool ui_only = canvas && first.parts.size() == 1;
        EXPECT_EQ(main->get_projector_view() == nullptr, ui_only);
        const projector_view& projector = *views_->get_projector_views()[0];
        EXPECT_EQ(projector.output_indices.size(), first.parts.size() - (canvas ? 1 : 0));
        EXPECT_TRUE(views_->is_fullscreen() || displays.size() > 1);
        const std::vector<x_window> on_screen =
            x_windows_when(sorvel_dialog::window_title, [&](const std::vector<x_window>& found) {
                return found.size() == displays.size() && found[0].width == width && found[0].height == height;
            });
        ASSERT_EQ(on_screen.size(), displays.size());
        EXPECT_EQ(on_screen[0].width, width);
        EXPECT_EQ(on_screen[0].height, height);
    }
}

TEST_F(views_test, show_dialogs_shows_output_windows_only_for_a_display_server_with_outputs)
{
    struct show_case {
        int32_t sorvel_type;
        int outputs;
        bool visible;
        bool second_shown;
    };
    const show_case cases[] = {
        {sorvel_type_display, 1, true, true},   {sorvel_type_controller, 1, true, false},
        {sorvel_type_display, 0, true, false},  {sorvel_type_display_master, 2, true, true},
        {sorvel_type_display, 1, false, false},
    };
    record().sorvel_type = sorvel_type_display;
    record().auto_window_creation = false;
    record().add_output(true);
    views_->init(false);
    ASSERT_EQ(views_->number_of_dialogs(), 2);
    for (const show_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sorvel_type) + " " + std::to_string(c.outputs) + (c.visible ? " show" : " hide"));
        record().sorvel_type = c.sorvel_type;
        while (record().output_count() > c.outputs)
            record().remove_output(0);
        while (record().output_count() < c.outputs)
            record().add_output(true);
        views_->show_dialogs(c.visible);
        EXPECT_EQ(views_->get_dialog(0)->is_visible(), c.visible);
        EXPECT_EQ(views_->get_dialog(1)->is_visible(), c.second_shown);
        auto mapped = [](const std::vector<x_window>& found) {
            return int(std::count_if(found.begin(), found.end(), [](const x_window& w) { return w.mapped; }));
        };
        const std::vector<x_window> on_screen =
            x_windows_when(sorvel_dialog::window_title, [&](const std::vector<x_window>& found) {
                return found.size() == 2 && mapped(found) == int(c.visible) + int(c.second_shown);
            });
        ASSERT_EQ(on_screen.size(), 2u);
        EXPECT_EQ(mapped(on_screen), int(c.visible) + int(c.second_shown));
    }
}

TEST_F(views_test, the_dummy_window_shares_its_objects_and_stays_unmapped)
{
    record().add_output(true);
    views_->init(false);
    views_->show_dialogs(true);
    ASSERT_NE(views_->get_dummy_window(), nullptr);
    EXPECT_FALSE(views_->get_dummy_window()->is_visible());
    for (int i = 0; i < views_->number_of_dialogs(); ++i)
        EXPECT_TRUE(views_->get_dummy_window()->get_context()->share_lists(views_->get_dialog(i)->get_context()));
    const std::vector<x_window> dummy =
        x_windows_when(views::dummy_window_title, [](const std::vector<x_window>& found) { return found.size() == 1; });
    ASSERT_EQ(dummy.size(), 1u);
    EXPECT_FALSE(dummy[0].mapped);
    EXPECT_EQ(dummy[0].width, views::dummy_window_size);
    EXPECT_EQ(views_->get_hwnd(-1), nullptr);
    EXPECT_EQ(views_->get_hwnd(views_->number_of_dialogs()), nullptr);
    EXPECT_EQ(views_->get_hwnd(0), views_->get_dialog(0)->get_hwnd());
}

TEST_F(views_test, destruction_prints_the_timing_line_and_leaves_no_window)
{
    record().add_output(true);
    views_->init(false);
    testing::internal::CaptureStdout();
    views_.reset();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_search(out, std::regex("~views\\(\\) duration : [0-9.e+-]+ sec\n")));
    auto none = [](const std::vector<x_window>& found) { return found.empty(); };
    EXPECT_TRUE(x_windows_when(sorvel_dialog::window_title, none).empty());
    EXPECT_TRUE(x_windows_when(views::dummy_window_title, none).empty());
}

// Output viewports of a projector view: cells, letter box, custom sizes and positions, display tiles.
TEST(projector_view_viewports, each_output_gets_its_cell_or_its_own_rectangle)
{
    struct viewport_case {
        const char* name;
        int outputs;
        int width, height;
        bool letter_boxed, custom, auto_windows;
        int c_width, c_height, o_x, o_y;
        int x_offset, window_height;
        std::vector<output_viewport> expected;
    };
    const viewport_case cases[] = {
        {"three cells in 1000",
         3,
         1000,
         1080,
         false,
         false,
         false,
         -1,
         -1,
         -1,
         -1,
         200,
         1080,
         {{200, 0, 333, 1080}, {533, 0, 333, 1080}, {866, 0, 333, 1080}}},
        {"letter box 1920x1080 in 1920x1200",
         1,
         1920,
         1200,
         true,
         false,
         false,
         -1,
         -1,
         -1,
         -1,
         0,
         1200,
         {{0, 60, 1920, 1080}}},
        {"custom size, automatic x, placed y",
         2,
         2000,
         1080,
         false,
         true,
         false,
         500,
         400,
         -1,
         100,
         0,
         1000,
         {{0, 500, 500, 400}, {1000, 500, 500, 400}}},
        {"custom size and position", 1, 1920, 1080, false, true, false, 0, 0, 300, -1, 0, 1080, {{300, 0, 1920, 1080}}},
        {"display tiles with the canvas",
         2,
         3840,
         1080,
         false,
         false,
         true,
         -1,
         -1,
         -1,
         -1,
         0,
         1080,
         {{1, 0, 1920, 1080}, {1921, 0, 1920, 1080}}},
    };
    for (const viewport_case& c : cases) {
        SCOPED_TRACE(c.name);
        sorvel_data record;
        record.letter_boxed_window = c.letter_boxed;
        record.auto_window_creation = c.auto_windows;
        record.ui_options.custom_projector_resolution = c.custom;
        record.ui_options.projector_resolution_x = 1920;
        record.ui_options.projector_resolution_y = 1080;
        record.ui_options.displays = {{1, {{1920, 1080, 0, 0}, {1920, 1080, 0, 0}}}};
        std::vector<int> indices;
        for (int i = 0; i < c.outputs; ++i) {
            sorvel_output* output = record.add_output(true);
            output->c_width = c.c_width;
            output->c_height = c.c_height;
            output->o_x = c.o_x;
            output->o_y = c.o_y;
            indices.push_back(i);
        }
        projector_view view(indices);
        view.width = c.width;
        view.height = c.height;
        view.set_local_data_source([&record] { return &record; });
        for (size_t i = 0; i < c.expected.size(); ++i) {
            output_viewport viewport;
            ASSERT_TRUE(view.output_rectangle(i, c.x_offset, c.window_height, viewport));
            EXPECT_EQ(viewport, c.expected[i]) << "output " << i << ": " << viewport.x << "," << viewport.y << " "
                                               << viewport.width << "x" << viewport.height;
        }
    }
    // A missing output index is skipped, and nothing is drawn without the local record.
    sorvel_data record;
    record.add_output(true);
    projector_view view({0, 5});
    view.set_local_data_source([&record] { return &record; });
    output_viewport viewport;
    EXPECT_TRUE(view.output_rectangle(0, 0, 1080, viewport));
    EXPECT_FALSE(view.output_rectangle(1, 0, 1080, viewport));
    projector_view without_record({0});
    EXPECT_FALSE(without_record.output_rectangle(0, 0, 1080, viewport));
}

} // namespace
} // namespace sorvel::test
