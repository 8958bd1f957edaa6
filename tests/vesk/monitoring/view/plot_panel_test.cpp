#include "tests/vesk/monitoring/view/monitoring_view_fixture.h"
#include "vesk/monitoring/view/monitoring_diagram.h"

#include <atomic>
#include <memory>

namespace vesk::monitoring::view::test {
namespace {

bool is_colour(const ::vesk::test::rgba8& p, int r, int g, int b, int tolerance = 40)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

// The rectangle of the plot area's drawing item, in interface coordinates.
struct rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

class plot_test : public view_fixture {
protected:
    rect plot_item()
    {
        auto* area = find<vglui::container>(plot_panel::plot_area_offset, vglui::type_widget);
        EXPECT_TRUE(area && area->item_count() == 1);
        if (!area || area->item_count() != 1)
            return {};
        const vglui::item* drawn = area->item_at(0);
        const vglui::point at = drawn->global_position();
        return {at.x, at.y, drawn->width(), drawn->height()};
    }
    // Is there a pixel of that colour in the column x within a few rows of y?
    bool colour_near(const std::vector<uint8_t>& pixels, int32_t x, int32_t y, int r, int g, int b)
    {
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = 0; dx <= 2; ++dx)
                if (is_colour(pixel_at(pixels, x + dx, y + dy), r, g, b))
                    return true;
        return false;
    }
};

TEST(plot_values, statistics_and_their_default_maximums)
{
    const profiler_data record{7, 0.5f, 1.25f, 123.456f, 4};
    EXPECT_DOUBLE_EQ(plot_value_of(plot_mean, record), truncate_to_4_decimals(123.456 / 4));
    EXPECT_DOUBLE_EQ(plot_value_of(plot_min, record), 0.5);
    EXPECT_DOUBLE_EQ(plot_value_of(plot_max, record), 1.25);
    EXPECT_DOUBLE_EQ(plot_value_of(plot_cpu, record), 12.3);
    EXPECT_DOUBLE_EQ(plot_value_of(plot_calls, record), 4.0);
    EXPECT_DOUBLE_EQ(plot_value_of(plot_mean, profiler_data{7, 0, 0, 5, 0}), 0.0);
    // The CPU statistic is a percentage: its default maximum is 100, not 1.
    const double maximums[] = {50.0, 100.0, 100.0, 100.0, 1000.0};
    plot_panel panel(plot_mean, 0, 10, 10, 2, 0);
    for (int kind = 0; kind < plot_value_count; ++kind) {
        panel.set_value_kind(kind);
        EXPECT_DOUBLE_EQ(panel.range_maximum(), maximums[kind]) << plot_value_titles()[size_t(kind)];
    }
}

TEST(plot_values, recordings_fill_histories_frame_by_frame)
{
    plot_panel panel(plot_cpu, 0, 100, 10, 2, 0);
    vglui::rgba colour;
    ASSERT_TRUE(panel.add_series(9, colour));
    recording_frames frames(20);
    frames[3][9] = {0.1f, 0.2f, 300.0f, 3};
    frames[4][8] = {1, 1, 1, 1}; // another section only
    panel.load_recording(9, frames);
    const plot_data_source source = panel.series(9);
    const plot_history& cpu = source.series[plot_cpu];
    ASSERT_EQ(cpu.values.size(), 20u);
    EXPECT_EQ(cpu.index, 19u);
    EXPECT_DOUBLE_EQ(cpu.values[3], 30.0);
    EXPECT_DOUBLE_EQ(cpu.values[4], 0.0);
    EXPECT_DOUBLE_EQ(source.series[plot_calls].values[3], 3.0);
}

TEST_F(plot_test, live_samples_draw_in_the_series_colour_over_the_black_grid)
{
    const uint32_t signature = profile_signature("77\\render");
    view_->on_hierarchy(
        parse("{\"e\":\"1\",\"f\":\"1\",\"g\":{\"j\":[{\"h\":\"77\",\"i\":\"true\",\"j\":[{\"h\":\"render\","
              "\"i\":\"true\",\"j\":\"\"}]}]}}\n"));
    frame();
    vglui::list* list = rows();
    ASSERT_TRUE(list && row_named("render"));
    list->set_selected_item(row_named("render"));
    press(hierarchy_panel::plot_unplot_offset);
    // Two periods at 50 % CPU (500 ms of a second), with the default range 0 to 100.
    for (int i = 0; i < 2; ++i) {
        view_->on_statistics(parse("{\"e\":\"2\",\"f\":\"" + std::to_string(10 + i) +
                                   "\",\"l\":[{\"n\":\"1\",\"o\":\"2\","
                                   "\"p\":\"500\",\"q\":\"250\",\"m\":\"" +
                                   std::to_string(signature) + "\"}]}\n"));
    }
    frame();
    const rect r = plot_item();
    ASSERT_EQ(r.width, plot_panel::live_plot_size);
    const std::vector<uint8_t> pixels = draw_pixels();
    // The newest two samples are drawn at the right end at half height; older ones at the bottom.
    const int32_t step = r.width / 100;
    EXPECT_TRUE(colour_near(pixels, r.x + 98 * step + 1, r.y + r.height / 2, 255, 0, 0));
    EXPECT_TRUE(colour_near(pixels, r.x + 10 * step, r.y + r.height - 1, 255, 0, 0));
    EXPECT_TRUE(is_colour(pixel_at(pixels, r.x + 20, r.y + 5), 0, 0, 0, 8)) << pixel_at(pixels, r.x + 20, r.y + 5);
    // A grid line every tenth of the height, in dark grey.
    EXPECT_TRUE(colour_near(pixels, r.x + 20, r.y + r.height / 10, 77, 77, 77));

    // The top axis label is the maximum: typing 250 rescales the line and relabels the axis.
    auto* top = find<vglui::label>(plot_panel::axis_label_offset, vglui::type_label);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->text(), "100");
    top->set_text("250");
    send(plot_panel::axis_label_offset, vglui::event(vglui::type_label, base + plot_panel::axis_label_offset));
    view_->inspect(
        [](view_data&, hierarchy_panel&, plot_panel& plot) { EXPECT_DOUBLE_EQ(plot.range_maximum(), 250.0); });
    auto* axis = find<vglui::container>(plot_panel::axis_widget_offset, vglui::type_widget);
    ASSERT_TRUE(axis);
    std::vector<std::string> labels;
    for (vglui::item* it : axis->items())
        labels.push_back(static_cast<vglui::label*>(it)->text());
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "125", "250"}));
    frame();
    const std::vector<uint8_t> rescaled = draw_pixels();
    EXPECT_TRUE(colour_near(rescaled, r.x + 98 * step + 1, r.y + r.height - r.height / 5, 255, 0, 0));
    // 100.0004 against 100 changes nothing.
    top = find<vglui::label>(plot_panel::axis_label_offset, vglui::type_label);
    top->set_text("250.0004");
    send(plot_panel::axis_label_offset, vglui::event(vglui::type_label, base + plot_panel::axis_label_offset));
    view_->inspect(
        [](view_data&, hierarchy_panel&, plot_panel& plot) { EXPECT_DOUBLE_EQ(plot.range_maximum(), 250.0); });

    // Choosing "CPU Usage" in the statistic menu takes the maximum 100 and retitles the menu.
    press(plot_panel::first_value_entry_offset + plot_cpu);
    view_->inspect(
        [](view_data&, hierarchy_panel&, plot_panel& plot) { EXPECT_DOUBLE_EQ(plot.range_maximum(), 100.0); });
    auto* plot = find<vglui::container>(plot_panel::plot_widget_offset, vglui::type_widget);
    ASSERT_TRUE(plot && plot->menu_bar());
    auto* bar = dynamic_cast<vglui::menu*>(plot->menu_bar().get());
    ASSERT_TRUE(bar && bar->menus().size() == 1u);
    EXPECT_EQ(bar->menus()[0]->label(), "CPU (%)");
}

// The value source is the program's callback and runs without the diagram's mutex: a source that reads
// the diagram (a value built on the last one) does not lock the sampling out.
TEST(monitoring_diagram, a_value_source_may_read_the_diagram)
{
    std::atomic<monitoring_diagram*> self{nullptr};
    auto diagram = std::make_unique<monitoring_diagram>("counting", [&self] {
        monitoring_diagram* const read = self.load();
        return read != nullptr ? read->newest() + 1.0 : 0.0;
    });
    diagram->stop_sampling();
    self.store(diagram.get());
    for (int i = 0; i < 3; ++i)
        diagram->sample();
    EXPECT_DOUBLE_EQ(diagram->newest(), 3.0);
}

TEST_F(plot_test, the_network_activity_diagram_line_is_visible)
{
    auto diagram = monitoring_diagram::make_network_activity_diagram([] { return 50.0; });
    diagram->stop_sampling();
    // What the application passes: yellow with a factor of 0, which would draw nothing.
    diagram->set_color(1.0, 1.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(diagram->color()[3], 0.5);
    for (int i = 0; i < 100; ++i)
        diagram->sample();
    EXPECT_DOUBLE_EQ(diagram->newest(), 50.0);
    EXPECT_DOUBLE_EQ(diagram->minimum(), 50.0);
    EXPECT_DOUBLE_EQ(diagram->maximum(), 50.0);
    window_->set_visible(false);
    diagram->create_window(monitoring_diagram::network_window_id);
    diagram->update_window();
    auto* window =
        dynamic_cast<vglui::container*>(ui_->get_item(monitoring_diagram::network_window_id, vglui::type_widget));
    ASSERT_TRUE(window);
    window->set_alpha(1.0f);
    vglui::custom_item* line = nullptr;
    for (vglui::item* it : window->get_items(vglui::type_custom_item))
        line = dynamic_cast<vglui::custom_item*>(it);
    ASSERT_TRUE(line);
    const std::vector<uint8_t> pixels = draw_pixels();
    const vglui::point at = line->global_position();
    // Half-transparent yellow over black, somewhere around the middle row.
    ::vesk::test::rgba8 mid;
    for (int32_t dy = -2; dy <= 2; ++dy) {
        const ::vesk::test::rgba8 p = pixel_at(pixels, at.x + 150, at.y + 150 + dy);
        if (p.r > mid.r)
            mid = p;
    }
    EXPECT_GT(mid.r, 90) << mid;
    EXPECT_GT(mid.g, 90) << mid;
    EXPECT_LT(mid.b, 40) << mid;
    // The readouts show the true values.
    std::vector<std::string> texts;
    for (vglui::item* it : window->get_items(vglui::type_label))
        texts.push_back(static_cast<vglui::label*>(it)->text());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Max :"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "50"), texts.end());

    // The first sample sets the mean to itself; the maximum follows the samples, beyond the range too.
    monitoring_diagram fresh("GPU Monitoring", [] { return 150.0; });
    fresh.stop_sampling();
    fresh.sample();
    EXPECT_DOUBLE_EQ(fresh.mean(), 150.0);
    EXPECT_DOUBLE_EQ(fresh.maximum(), 150.0);
    EXPECT_DOUBLE_EQ(fresh.minimum(), 100.0);
}

} // namespace
} // namespace vesk::monitoring::view::test
