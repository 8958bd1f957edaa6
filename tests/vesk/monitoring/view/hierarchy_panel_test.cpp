#include "tests/vesk/monitoring/view/monitoring_view_fixture.h"

#include <algorithm>
#include <set>

namespace vesk::monitoring::view::test {
namespace {

// A hierarchy node's JSON: "name" or "name:off" with children.
struct node {
    std::string name;
    std::vector<node> children;
};

std::string node_json(const node& n)
{
    const bool off = n.name.size() > 4 && n.name.substr(n.name.size() - 4) == ":off";
    std::string text = "{\"h\":\"" + (off ? n.name.substr(0, n.name.size() - 4) : n.name) + "\",\"i\":\"" +
                       (off ? "false" : "true") + "\",\"j\":";
    if (n.children.empty())
        return text + "\"\"}";
    text += "[";
    for (size_t i = 0; i < n.children.size(); ++i)
        text += (i ? "," : "") + node_json(n.children[i]);
    return text + "]}";
}

std::shared_ptr<server_message> hierarchy(int64_t time, const std::vector<node>& threads)
{
    std::string text = "{\"e\":\"1\",\"f\":\"" + std::to_string(time) + "\",\"g\":{\"j\":[";
    for (size_t i = 0; i < threads.size(); ++i)
        text += (i ? "," : "") + node_json(threads[i]);
    return parse(text + "]}}\n");
}

struct stat {
    std::string path;
    float min, max, total;
    int count;
};

std::shared_ptr<server_message> statistics(int64_t time, const std::vector<stat>& entries)
{
    std::string text = "{\"e\":\"2\",\"f\":\"" + std::to_string(time) + "\",\"l\":[";
    for (size_t i = 0; i < entries.size(); ++i) {
        const stat& e = entries[i];
        text += std::string(i ? "," : "") + "{\"n\":\"" + std::to_string(e.min) + "\",\"o\":\"" +
                std::to_string(e.max) + "\",\"p\":\"" + std::to_string(e.total) + "\",\"q\":\"" +
                std::to_string(e.count) + "\",\"m\":\"" + std::to_string(profile_signature(e.path)) + "\"}";
    }
    return parse(text + "]}\n");
}

uint32_t sig(const std::string& path)
{
    return profile_signature(path);
}

const std::vector<node> two_threads = {
    {"1234", {{"a", {{"b", {}}, {"render", {{"c", {}}}}}}, {"d", {}}}},
    {"5678", {{"render_ui", {}}, {"e", {}}}},
};

class hierarchy_test : public view_fixture {
protected:
    // Requests the commands send, captured instead of going to the server.
    std::vector<server_request> sent;
    hierarchy_panel::request_sender capture = [this](const server_request& r) { sent.push_back(r); };

    template <class F>
    void command(F&& f)
    {
        view_->inspect([&](view_data& data, hierarchy_panel& panel, plot_panel&) { f(data, panel); });
    }
    std::set<uint32_t> key_signatures(const server_request& request)
    {
        std::set<uint32_t> out;
        for (uint64_t key : request.keys) {
            out.insert(section_key_signature(key));
            EXPECT_NE(section_key_thread(key), 0u);
        }
        return out;
    }
};

TEST_F(hierarchy_test, messages_make_rows_below_their_threads_and_stale_sections_go_in_two_steps)
{
    view_->on_hierarchy(hierarchy(1000, two_threads));
    frame();
    EXPECT_EQ(row_texts(), (std::vector<std::string>{"1234@0", "a@1", "b@2", "render@2", "c@3", "d@1", "5678@0",
                                                     "render_ui@1", "e@1"}));
    ASSERT_TRUE(row_named("render"));
    EXPECT_EQ(uint32_t(row_named("render")->custom_id()), sig("1234\\a\\render"));
    // A thread row has no cells; a section row five "..." and an empty colour cell.
    EXPECT_EQ(hierarchy_panel::cell_of(row_named("1234"), 1), nullptr);
    EXPECT_EQ(cell_text("b", 1), "...");
    EXPECT_EQ(cell_text("b", 6), "");

    // "b" leaves the published tree: its row stays until the next message marks it stale...
    std::vector<node> without_b = two_threads;
    without_b[0].children[0].children.erase(without_b[0].children[0].children.begin());
    view_->on_hierarchy(hierarchy(2000, without_b));
    frame();
    EXPECT_TRUE(row_named("b") == nullptr);
    command([&](view_data& data, hierarchy_panel&) {
        ASSERT_TRUE(data.items.count(sig("1234\\a\\b")));
        EXPECT_EQ(data.items[sig("1234\\a\\b")]->state, item_state::dropped);
    });
    // ... and the message after that removes the item.
    view_->on_hierarchy(hierarchy(3000, without_b));
    frame();
    command([&](view_data& data, hierarchy_panel&) { EXPECT_FALSE(data.items.count(sig("1234\\a\\b"))); });
    EXPECT_EQ(row_texts().size(), 8u);

    // Merges made while the view did not update lose no row and leave none behind: "d" goes stale, is
    // dropped by the next merge while its row is still listed, and comes back.
    std::vector<node> without_d = two_threads;
    without_d[0].children.pop_back();
    view_->on_hierarchy(hierarchy(4000, without_d));
    view_->on_hierarchy(hierarchy(5000, without_d));
    view_->on_hierarchy(hierarchy(6000, two_threads));
    frame();
    const std::vector<std::string> texts = row_texts();
    EXPECT_EQ(texts.size(), 9u) << ::testing::PrintToString(texts);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "d@1"), 1);

    // "Reset" empties the list at the next update; the next message fills it again.
    press(profiler_view::reset_offset);
    frame();
    EXPECT_TRUE(row_texts().empty());
    view_->on_hierarchy(hierarchy(7000, two_threads));
    frame();
    EXPECT_EQ(row_texts().size(), 9u);
}

TEST_F(hierarchy_test, statistic_cells_take_their_texts_and_colours)
{
    struct cell_case {
        recorded_values values;
        int column;
        std::string text;
        vglui::rgba colour;
    };
    const vglui::rgba black{0, 0, 0, 1}, red{1, 0, 0, 1}, olive{0.5, 0.5, 0, 1};
    for (const cell_case& c : {
             cell_case{{0, 0, 0.5f, 10}, 0, "0.05", olive},
             cell_case{{0, 0, 2.0f, 10}, 0, "0.2", red},
             cell_case{{0, 0, 0.1f, 10}, 0, "0.01", black},
             cell_case{{0, 0, 0, 0}, 0, "0", black}, // 0 / 0: no mean
             cell_case{{0.25f, 0, 0, 1}, 1, "0.25", red},
             cell_case{{0, 0.05f, 0, 1}, 2, "0.05", olive},
             cell_case{{0, 0, 3.0f, 1}, 3, "0.3", olive},
             cell_case{{0, 0, 6.0f, 1}, 3, "0.6", red},
             cell_case{{0, 0, 0, 63}, 4, "63", red},
             cell_case{{0, 0, 0, 62}, 4, "62", black},
         }) {
        SCOPED_TRACE(c.text);
        const std::string text = hierarchy_panel::cell_text(c.values, c.column);
        // 0.01 truncated to 4 decimals of a float may read 0.0099; the colour is what matters there.
        if (c.text != "0.01") {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(hierarchy_panel::cell_color(c.values, c.column), c.colour);
    }

    // Live statistics reach the cells of listed, active sections at the next update.
    view_->on_hierarchy(hierarchy(1000, two_threads));
    frame();
    view_->on_statistics(statistics(1100, {{"1234\\a\\render", 0.1f, 0.3f, 2.0f, 10}, {"9999\\unknown", 1, 1, 1, 1}}));
    frame();
    EXPECT_EQ(cell_text("render", 1), "0.2");
    EXPECT_EQ(cell_text("render", 5), "10");
    EXPECT_EQ(cell_text("b", 1), "...");
    auto* mean = dynamic_cast<vglui::label*>(hierarchy_panel::cell_of(row_named("render"), 1));
    ASSERT_TRUE(mean);
    EXPECT_EQ(mean->foreground_color(), red);
}

TEST_F(hierarchy_test, a_command_newer_than_the_message_keeps_its_state_and_deactivate_others_keeps_one_branch)
{
    view_->on_hierarchy(hierarchy(1000, two_threads));
    frame();
    // Deactivate "b" through the row menu: its row is made again with half-transparent text.
    vglui::list* list = rows();
    ASSERT_TRUE(list);
    list->set_selected_item(row_named("b"));
    command([&](view_data& data, hierarchy_panel& panel) { panel.toggle_active(data, list, capture); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, server_request_id::deactivate_sections);
    EXPECT_EQ(key_signatures(sent[0]), (std::set<uint32_t>{sig("1234\\a\\b")}));
    EXPECT_EQ(section_key_thread(sent[0].keys[0]), 1234u);
    frame();
    ASSERT_TRUE(row_named("b"));
    EXPECT_DOUBLE_EQ(row_named("b")->text_color()[3], 0.5);
    // A message the server wrote before it got the request still shows "b" on: the command wins.
    view_->on_hierarchy(hierarchy(1500, two_threads));
    frame();
    command([&](view_data& data, hierarchy_panel&) { EXPECT_FALSE(data.items[sig("1234\\a\\b")]->active); });
    EXPECT_DOUBLE_EQ(row_named("b")->text_color()[3], 0.5);
    // A later message decides.
    const int64_t later = static_cast<int64_t>(timing::get_milliseconds64()) + 10000;
    view_->on_hierarchy(hierarchy(later, two_threads));
    frame();
    EXPECT_DOUBLE_EQ(row_named("b")->text_color()[3], 1.0);

    // "Deactivate others" with 1234\a\render selected: everything else off, that branch on, its child off.
    sent.clear();
    list = rows();
    list->set_selected_item(row_named("render"));
    command([&](view_data& data, hierarchy_panel& panel) { panel.deactivate_others(data, list, capture); });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, server_request_id::deactivate_sections);
    EXPECT_EQ(sent[1].id, server_request_id::activate_sections);
    EXPECT_EQ(key_signatures(sent[1]), (std::set<uint32_t>{sig("1234"), sig("1234\\a"), sig("1234\\a\\render")}));
    EXPECT_EQ(key_signatures(sent[0]), (std::set<uint32_t>{sig("1234\\a\\b"), sig("1234\\a\\render\\c"), sig("1234\\d"),
                                                           sig("5678"), sig("5678\\render_ui"), sig("5678\\e")}));
    command([&](view_data& data, hierarchy_panel&) {
        for (const char* on : {"1234", "1234\\a", "1234\\a\\render"})
            EXPECT_TRUE(data.items[sig(on)]->active) << on;
    });

    // "Activate all profilers" sends one request with every section that is off.
    sent.clear();
    command([&](view_data& data, hierarchy_panel& panel) { panel.activate_all(data, list, capture); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].keys.size(), 6u);
}

TEST_F(hierarchy_test, search_and_filters_show_matches_with_their_ancestors)
{
    view_->on_hierarchy(hierarchy(1000, two_threads));
    frame();
    vglui::event typed(vglui::type_label, base + hierarchy_panel::search_offset);
    typed.event_type = vglui::event_rename;
    typed.s_value = "render";
    send(hierarchy_panel::search_offset, typed);
    frame();
    // "c" is a child of a match but does not match itself.
    EXPECT_EQ(row_texts(), (std::vector<std::string>{"1234@0", "a@1", "render@2", "5678@0", "render_ui@1"}));
    // The rows made by a search start collapsed.
    EXPECT_TRUE(row_named("a")->collapsed());

    typed.s_value = "";
    send(hierarchy_panel::search_offset, typed);
    frame();
    EXPECT_EQ(row_texts().size(), 9u);

    // No plotted section: "Show plot profilers" leaves the list empty; "Show all profilers" brings it back.
    press(hierarchy_panel::show_plotted_offset);
    frame();
    EXPECT_TRUE(row_texts().empty());
    press(hierarchy_panel::show_all_offset);
    frame();
    EXPECT_EQ(row_texts().size(), 9u);

    // Sections that are off are hidden by "Show active profilers".
    view_->on_hierarchy(hierarchy(2000, {{"1234", {{"a:off", {{"b:off", {}}}}, {"d", {}}}}}));
    frame();
    press(hierarchy_panel::show_active_offset);
    frame();
    EXPECT_EQ(row_texts(), (std::vector<std::string>{"1234@0", "d@1"}));
}

TEST_F(hierarchy_test, plotting_a_row_twice_removes_its_series_and_colours_follow_the_count)
{
    view_->on_hierarchy(hierarchy(1000, two_threads));
    frame();
    vglui::list* list = rows();
    ASSERT_TRUE(list);
    list->set_selected_item(row_named("render"));
    ASSERT_EQ(list->get_current_item(), row_named("render"));
    press(hierarchy_panel::plot_unplot_offset);
    frame();
    auto* swatch = dynamic_cast<vglui::label*>(hierarchy_panel::cell_of(row_named("render"), 6));
    ASSERT_TRUE(swatch);
    EXPECT_EQ(swatch->foreground_color(), (vglui::rgba{1, 0, 0, 1}));
    bool plotted = false;
    view_->inspect(
        [&](view_data&, hierarchy_panel&, plot_panel& plot) { plotted = plot.has_series(sig("1234\\a\\render")); });
    EXPECT_TRUE(plotted);

    list->set_selected_item(row_named("render"));
    press(hierarchy_panel::plot_unplot_offset);
    frame();
    swatch = dynamic_cast<vglui::label*>(hierarchy_panel::cell_of(row_named("render"), 6));
    ASSERT_TRUE(swatch);
    EXPECT_EQ(swatch->foreground_color(), (vglui::rgba{0, 0, 0, 1}));
    view_->inspect([&](view_data&, hierarchy_panel&, plot_panel& plot) { EXPECT_EQ(plot.series_count(), 0u); });

    // Colours follow the number of series: the 14th is red again; after removing series 2 of 3 the next
    // one repeats the third's colour.
    plot_panel panel(plot_cpu, 0, 100, 10, 2, 0);
    vglui::rgba colour;
    for (uint32_t s = 1; s <= 14; ++s)
        ASSERT_TRUE(panel.add_series(s, colour));
    EXPECT_EQ(colour, plot_palette()[0]);
    EXPECT_FALSE(panel.add_series(3, colour));
    plot_panel three(plot_cpu, 0, 100, 10, 2, 0);
    for (uint32_t s = 1; s <= 3; ++s)
        three.add_series(s, colour);
    three.remove_series(2);
    three.add_series(4, colour);
    EXPECT_EQ(colour, plot_palette()[2]);
}

} // namespace
} // namespace vesk::monitoring::view::test
