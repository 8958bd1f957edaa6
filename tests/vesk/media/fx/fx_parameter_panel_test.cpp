#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "tests/vesk/media/fx/light_fx_probe.h"

#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/media/fx/light_fx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::media::fx {
namespace {

using fx_parameter_panel = vglui::test::vglui_fixture;
using test::probe_fx;

constexpr int32_t base = 531000;

std::vector<fx_parameter> five()
{
    fx_parameter mode("Mode", 2, fx_parameter_list, 2.9, 0, 1, 0, "Blend mode");
    mode.add_item({"Zero", 0});
    mode.add_item({"One", 1});
    mode.add_item({"Two", 2});
    fx_parameter amount("Amount", 1, fx_parameter_slider, 0.25, -1, 2, 0.5, "How much");
    amount.precision = 3;
    amount.edit_precision = 5;
    return {amount, mode, fx_parameter("On", 3, fx_parameter_toggle, 0.3, 0, 1, 0, "Switch"),
            fx_parameter("Caption", 4, fx_parameter_text, 0, 0, 1, 0),
            fx_parameter("Reset", 5, fx_parameter_button, 0, 0, 1, 0)};
}

std::vector<int32_t> ids_in(const vglui::container& column)
{
    std::vector<int32_t> out;
    for (vglui::item* child : column.items())
        out.push_back(child->id());
    return out;
}

TEST_F(fx_parameter_panel, the_generated_panel_holds_one_editor_per_parameter_in_two_columns)
{
    probe_fx effect("probe", "probe_fx", five());
    effect.set_base_item_id(base);
    vglui::widget panel("panel", 7, true, false, true);
    panel.insert_item(new vglui::label("stale", 99));
    effect.build_panel(&panel, false);

    EXPECT_EQ(panel.layout(), vglui::layout_horizontal);
    ASSERT_EQ(panel.item_count(), 2);
    auto* first = dynamic_cast<vglui::container*>(panel.item_at(0));
    auto* second = dynamic_cast<vglui::container*>(panel.item_at(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id(), base + 90);
    EXPECT_EQ(second->id(), base + 91);
    // Five parameters: indices 0, 1, 2 in the first column, 3 and 4 in the second.
    EXPECT_EQ(ids_in(*first), (std::vector<int32_t>{base + 1, base + 2, base + 3}));
    EXPECT_EQ(ids_in(*second), (std::vector<int32_t>{base + 4, base + 5}));

    auto* amount = dynamic_cast<vglui::slider*>(panel.get_item(base + 1, vglui::type_slider));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->value(), 0.25);
    EXPECT_EQ(amount->minimum(), -1);
    EXPECT_EQ(amount->maximum(), 2);
    EXPECT_EQ(amount->default_value(), 0.5);
    EXPECT_EQ(amount->precision(), 3);
    auto* mode = dynamic_cast<vglui::combo*>(panel.get_item(base + 2, vglui::type_combo));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->item_count(), 3);
    EXPECT_EQ(mode->get_selected_value(), 2) << "2.9 selects the entry of value 2";
    auto* on = dynamic_cast<vglui::toggle*>(panel.get_item(base + 3, vglui::type_toggle));
    ASSERT_NE(on, nullptr);
    EXPECT_FALSE(on->value()) << "0.3 shows off";
    EXPECT_EQ(on->size().x, 120);
    EXPECT_EQ(on->tooltip(), "Switch");
    auto* caption = dynamic_cast<vglui::label*>(panel.get_item(base + 4, vglui::type_label));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Caption");
    EXPECT_TRUE(caption->editable());
    EXPECT_NE(panel.get_item(base + 5, vglui::type_button), nullptr);

    // One column: everything in the first, no second.
    effect.build_panel(&panel, true);
    ASSERT_EQ(panel.item_count(), 1);
    EXPECT_EQ(ids_in(*dynamic_cast<vglui::container*>(panel.item_at(0))),
              (std::vector<int32_t>{base + 1, base + 2, base + 3, base + 4, base + 5}));
}

TEST_F(fx_parameter_panel, refresh_shows_the_current_values_and_rebuilds_a_list_whose_entries_changed)
{
    probe_fx effect("probe", "probe_fx", five());
    effect.set_base_item_id(base);
    vglui::widget panel("panel", 7, true, false, true);
    effect.build_panel(&panel, false);

    effect.set_parameter(1, 1.5, false);
    effect.set_parameter(3, 0.8, false);
    effect.set_parameter_text(4, "New text", false);
    effect.parameters[1].add_item({"Three", 3});
    effect.set_parameter(2, 3, false);
    effect.refresh_panel(&panel);

    EXPECT_EQ(dynamic_cast<vglui::slider*>(panel.get_item(base + 1, vglui::type_slider))->value(), 1.5);
    EXPECT_TRUE(dynamic_cast<vglui::toggle*>(panel.get_item(base + 3, vglui::type_toggle))->value());
    EXPECT_EQ(dynamic_cast<vglui::label*>(panel.get_item(base + 4, vglui::type_label))->text(), "New text");
    auto* mode = dynamic_cast<vglui::combo*>(panel.get_item(base + 2, vglui::type_combo));
    EXPECT_EQ(mode->item_count(), 4);
    EXPECT_EQ(mode->get_selected_value(), 3);
    EXPECT_EQ(mode->get_selected_text(), "Three");
}

TEST_F(fx_parameter_panel, events_from_the_editors_change_their_parameter_and_queries_read_it)
{
    probe_fx effect("probe", "probe_fx", five());
    effect.set_base_item_id(base);
    vglui::widget panel("panel", 7, true, false, true);
    effect.build_panel(&panel, false);
    host_.deliver();

    // The toolkit's own events: a toggle switched, a list stepped.
    auto* on = dynamic_cast<vglui::toggle*>(panel.get_item(base + 3, vglui::type_toggle));
    on->switch_value();
    on->raise_value_changed();
    auto* mode = dynamic_cast<vglui::combo*>(panel.get_item(base + 2, vglui::type_combo));
    mode->set_selected_value(0);
    mode->step_selection(true);
    mode->commit_selection();
    std::vector<vglui::event> raised = host_.deliver();
    ASSERT_EQ(raised.size(), 2u);
    std::vector<fx_parameter*> changed;
    for (vglui::event& event : raised)
        EXPECT_TRUE(effect.on_ui_event(event, changed));
    EXPECT_EQ(effect.get_parameter(3).value, 1.0);
    EXPECT_EQ(effect.get_parameter(2).value, 1.0);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0]->id, 3);
    EXPECT_EQ(changed[1]->id, 2);
    EXPECT_EQ(effect.applied, 2);

    struct row {
        int32_t id;
        int32_t event_type;
        double d_value;
        int32_t i_value;
        bool b_value;
        std::string s_value;
        bool handled;
    };
    // Queries (type 31) answer the value and still count as a change; other ids and types answer false.
    effect.set_parameter(3, 0.3, false);
    const row rows[] = {
        {1, 12, 1.75, 0, false, "", true},   {1, 31, 0, 0, false, "", true},      {3, 31, 0, 0, false, "", true},
        {2, 31, 0, 0, false, "", true},      {4, 12, 0, 0, false, "typed", true}, {4, 31, 0, 0, false, "", true},
        {5, 12, 0, 0, false, "", true},      {5, 31, 9, 0, false, "", true},      {6, 12, 1, 0, false, "", false},
        {-base, 12, 1, 0, false, "", false},
    };
    for (const row& r : rows) {
        vglui::event event(0, base + r.id);
        event.event_type = r.event_type;
        event.d_value = r.d_value;
        event.i_value = r.i_value;
        event.b_value = r.b_value;
        event.s_value = r.s_value;
        changed.clear();
        const int applied = effect.applied;
        EXPECT_EQ(effect.on_ui_event(event, changed), r.handled) << r.id << " " << r.event_type;
        EXPECT_EQ(changed.size(), r.handled ? 1u : 0u) << r.id;
        EXPECT_EQ(effect.applied, applied + (r.handled ? 1 : 0)) << r.id;
        if (r.id == 1 && r.event_type == 31) {
            EXPECT_EQ(event.d_value, 1.75);
        }
        if (r.id == 3 && r.event_type == 31) {
            EXPECT_TRUE(event.b_value) << "a query answers value > 0, not > 0.5";
        }
        if (r.id == 2 && r.event_type == 31) {
            EXPECT_EQ(event.i_value, 1);
        }
        if (r.id == 4 && r.event_type == 31) {
            EXPECT_EQ(event.s_value, "typed");
        }
        if (r.id == 5 && r.event_type == 31) {
            EXPECT_EQ(event.d_value, 0);
        }
    }
    EXPECT_EQ(effect.get_parameter(1).value, 1.75);
    EXPECT_EQ(effect.buttons, (std::vector<int32_t>{5}));
}

} // namespace
} // namespace vesk::media::fx
