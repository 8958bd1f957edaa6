// vglui_widgets_demo: a real window of the GL layer showing one panel that holds one of each standard widget
// (button, caption, arithmetic field, toggle, check box, slider, 2D slider, timecode slider, pan-zoom slider,
// list, combo, menu bar, colour picker, time bar, tab widget), driven by real X input. It prints one line per
// thing it sees on standard output, flushed at once, for the end-to-end test that drives it with xdotool:
//   ready <window x> <window y> <width> <height>
//   at <name> <x> <y> <width> <height>   (where each widget is drawn, in window pixels, once at start)
//   event kind=<event kind> type=<item type> id=<id> value=<value> text=<text>
//   order <row>,<row>,...                (the list's rows after each list event)
//   screenshot <path>                    (the interface's own screenshot, taken on the "P" shortcut)
//   bye
// Arguments: [screenshot folder] [seconds to run, at most 120]. It ends on Ctrl+Q, on the window's close or
// when the time is up (the plain letters are typed into the arithmetic field).

#include "tests/vesk/gl/ui/vglui/e2e/demo_window.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/vglui.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace vglui_widgets_demo {

using vglui_demo_support::demo_window;
using vglui_demo_support::say;
using vglui_demo_support::seconds_argument;

namespace ui = vesk::vglui;

constexpr int window_width = 760;
constexpr int window_height = 600;

// Ids of the panel, its widgets and the shortcuts' commands.
constexpr int32_t panel_id = 200;
constexpr int32_t button_id = 201;
constexpr int32_t caption_id = 202;
constexpr int32_t expression_id = 203;
constexpr int32_t toggle_id = 204;
constexpr int32_t check_box_id = 205;
constexpr int32_t slider_id = 206;
constexpr int32_t slider_2d_id = 207;
constexpr int32_t timecode_id = 208;
constexpr int32_t pan_zoom_id = 209;
constexpr int32_t list_id = 210;
constexpr int32_t combo_id = 211;
constexpr int32_t menu_bar_id = 212;
constexpr int32_t picker_id = 213;
constexpr int32_t time_bar_id = 214;
constexpr int32_t tabs_id = 215;
constexpr int32_t context_menu_id = 220;
constexpr int32_t context_sub_menu_id = 221;
constexpr int32_t entry_rename_id = 222;
constexpr int32_t entry_red_id = 223;
constexpr int32_t entry_blue_id = 224;
constexpr int32_t file_menu_id = 230;
constexpr int32_t edit_menu_id = 231;
constexpr int32_t screenshot_command = 901; // Ctrl+P
constexpr int32_t quit_command = 902;       // Ctrl+Q

template <typename T>
T* place(ui::container* parent, T* child, int32_t x, int32_t y, int32_t width, int32_t height)
{
    parent->insert_item(child);
    child->set_size(width, height);
    child->set_position(x, y);
    return child;
}

struct demo_panel {
    ui::widget* panel = nullptr;
    ui::list* rows = nullptr;
    ui::contextual_menu* actions = nullptr; // the button's contextual menu
    ui::contextual_menu* colours = nullptr; // its sub-menu
};

std::shared_ptr<ui::container> make_context_menu(demo_panel& made)
{
    auto menu = std::make_shared<ui::contextual_menu>("actions", context_menu_id);
    made.actions = menu.get();
    menu->insert_item(ui::menu_button("Rename", entry_rename_id));
    auto* colours = new ui::contextual_menu("Colour", context_sub_menu_id);
    made.colours = colours;
    colours->insert_item(ui::menu_button("Red", entry_red_id));
    colours->insert_item(ui::menu_button("Blue", entry_blue_id));
    menu->insert_item(colours);
    return menu;
}

std::shared_ptr<ui::container> make_menu_bar()
{
    auto bar = std::make_shared<ui::menu>("", menu_bar_id);
    auto* file = new ui::contextual_menu("File", file_menu_id);
    file->insert_item(ui::menu_button("Open", 232));
    file->insert_item(ui::menu_button("Save", 233));
    bar->insert_item(file);
    auto* edit = new ui::contextual_menu("Edit", edit_menu_id);
    edit->insert_item(ui::menu_button("Undo", 234));
    bar->insert_item(edit);
    return bar;
}

ui::widget* make_tab_page(const std::string& name, int32_t id, const std::string& text)
{
    auto* page = new ui::widget(name, id, true, false, true);
    page->set_size(280, 60);
    auto* words = new ui::label(text, id + 1);
    page->insert_item(words);
    words->set_size(200, 18);
    words->set_position(8, 8);
    return page;
}

demo_panel make_panel()
{
    demo_panel made;
    // Visible, with its title bar, fixed in place (the test drags widgets inside it, not the panel).
    auto* panel = new ui::widget("widgets", panel_id, true, true, true, {10, 10});
    made.panel = panel;
    panel->set_size(740, 580);
    panel->set_menu_bar(make_menu_bar());

    // Left column: the small widgets, one per line.
    const int32_t left = 10;
    auto* press = place(panel, new ui::button("Press", button_id), left, 48, 90, 24);
    press->set_contextual_menu(make_context_menu(made));
    place(panel, new ui::label("Caption", caption_id), 110, 52, 120, 18);
    auto* expression = place(panel, new ui::label("0", expression_id), left, 82, 220, 20);
    expression->apply_style(ui::style_button_clip); // the framed look, so that it reads as a field
    expression->set_editable(true);
    expression->set_text_mode(ui::text_expression);
    place(panel, new ui::toggle("Toggle", toggle_id, false), left, 112, 90, 24);
    place(panel, new ui::check_box("Check", check_box_id, true), 110, 114, 120, 20);
    place(panel, new ui::slider("Level", slider_id, 50.0, 0.0, 100.0), left, 146, 220, 18);
    place(panel, new ui::slider_ltc("Timecode", timecode_id, 250.0, 0.0, 9000.0), left, 174, 220, 18);
    place(panel, new ui::pan_zoom_slider(pan_zoom_id, 20.0, 60.0, 0.0, 100.0), left, 202, 220, 16);
    place(panel, new ui::slider_2d("Pad", slider_2d_id, {0.5, 0.5}, {0.0, 0.0}, {1.0, 1.0}), left, 228, 100, 100);
    auto* choice = place(panel, new ui::combo("Mode", combo_id), 120, 228, 110, 20);
    choice->insert_item({"Linear", 1});
    choice->insert_item({"Smooth", 2});
    choice->insert_item({"Step", 3});
    choice->set_selected_index(0);

    // Middle column: the colour picker at its own size; right column: the list.
    auto* picker = new ui::color_picker("Colour", picker_id);
    panel->insert_item(picker);
    picker->set_position(250, 48);
    auto* rows = new ui::list("Rows", list_id, true, false, true);
    made.rows = rows;
    rows->set_selection_mode(1);
    rows->set_items_draggable(true);
    rows->set_allow_internal_drops(true);
    for (int32_t i = 0; i < 5; ++i)
        rows->insert_item_at(new ui::list_item("row " + std::to_string(i), 300 + i), i, 0);
    place(panel, rows, 560, 48, 170, 130);
    rows->set_items_size({150, 18});

    // Bottom: the time bar across, the tabs below it.
    const int32_t bottom = std::max(340, picker->position().y + picker->height() + 12);
    // The time bar spans its parent (it is a ruler that may be scrolled): it gets a holder of its own.
    auto* holder = place(panel, new ui::widget("ruler", 216, true, false, true), left, bottom, 720, 38);
    holder->set_margin(0);
    auto* ruler = place(holder, new ui::time_bar_widget(time_bar_id), 0, 0, 720, 36);
    ruler->max_time_frame.set_frames(1500);
    ruler->current_time.set_frames(300);
    auto* tabs = new ui::tab_widget("Tabs", tabs_id, true, false, true, {}, false);
    place(panel, tabs, left, bottom + 48, 720, 100);
    tabs->insert_tab(make_tab_page("Page one", 240, "First page"));
    tabs->insert_tab(make_tab_page("Page two", 250, "Second page"));
    tabs->set_current_tab(0);
    panel->set_alpha(1.0f);
    return made;
}

std::string list_order(const ui::list& rows)
{
    std::string text;
    for (int32_t i = 0; i < rows.row_count(); ++i) {
        const ui::list_item* row = rows.row_item(i);
        if (!text.empty())
            text += ",";
        text += row ? row->label() : std::string("?");
    }
    return text;
}

void report_places(ui::widget& panel)
{
    const auto report = [](const std::string& name, const ui::item* it) {
        if (!it)
            return;
        const ui::point at = it->global_position();
        say("at " + name + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(it->width()) +
            " " + std::to_string(it->height()));
    };
    report("panel", &panel);
    const std::pair<const char*, int32_t> named[] = {{"button", button_id}, {"expression", expression_id},
                                                     {"slider", slider_id}, {"list", list_id},
                                                     {"picker", picker_id}, {"tabs", tabs_id}};
    for (const auto& [name, id] : named)
        report(name, panel.get_item(id, ui::type_any));
    if (auto* rows = dynamic_cast<ui::list*>(panel.get_item(list_id, ui::type_list)))
        for (int32_t i = 0; i < rows->row_count(); ++i)
            report("row" + std::to_string(i), rows->row_item(i));
}

void report_entries(ui::contextual_menu& menu)
{
    ui::widget* entries = menu.items_widget();
    if (!entries)
        return;
    for (const ui::item* entry : entries->items()) {
        const ui::point at = entry->global_position();
        say("at entry:" + entry->label() + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
            std::to_string(entry->width()) + " " + std::to_string(entry->height()));
    }
}

int run(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "screenshots";
    const int seconds = seconds_argument(argc, argv, 2, 60, 120);

    demo_window window("vglui widgets demo", window_width, window_height);
    if (!window.opened())
        return 2;
    ui::vglui_interface* interface = window.ui();
    interface->add_global_shortcut(
        ui::key_shortcut("Screenshot", "Global", 'P', true, false, false, screenshot_command, 2, false));
    interface->add_global_shortcut(ui::key_shortcut("Quit", "Global", 'Q', true, false, false, quit_command, 2, false));
    const demo_panel made = make_panel();
    interface->add_container(made.panel);

    bool quit = false;
    bool screenshot_wanted = false;
    interface->set_event_handler([&](const ui::event& value) {
        say("event kind=" + std::to_string(value.event_type) + " type=" + std::to_string(value.type) +
            " id=" + std::to_string(value.id) + " value=" + std::to_string(value.d_value) + " text=" + value.s_value);
        if (value.id == list_id)
            say("order " + list_order(*made.rows));
        // An opened menu tells where its entries are (it is laid out when it opens).
        if (value.event_type == ui::event_menu_choice &&
            (value.id == context_menu_id || value.id == context_sub_menu_id))
            report_entries(value.id == context_menu_id ? *made.actions : *made.colours);
        if (value.event_type == ui::event_shortcut_key && value.id == screenshot_command)
            screenshot_wanted = true;
        if (value.event_type == ui::event_shortcut_key && value.id == quit_command)
            quit = true;
    });

    bool places_reported = false;
    window.run(seconds, quit, [&] {
        // Places are known once the first frame has laid everything out.
        if (!places_reported) {
            places_reported = true;
            report_places(*made.panel);
        }
        if (screenshot_wanted) {
            screenshot_wanted = false;
            for (const std::string& path : interface->save_screenshots(false, folder))
                say("screenshot " + path);
        }
    });
    return 0;
}

} // namespace vglui_widgets_demo

int main(int argc, char** argv)
{
    return vglui_widgets_demo::run(argc, argv);
}
