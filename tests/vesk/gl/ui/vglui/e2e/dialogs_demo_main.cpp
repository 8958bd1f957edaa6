// vglui_dialogs_demo: a real window of the GL layer showing a panel with a small table, from which the
// toolkit's dialogs are opened on shortcuts, driven by real X input. It prints one line per thing it sees on
// standard output, flushed at once, for the end-to-end test that drives it with xdotool:
//   ready <window x> <window y> <width> <height>
//   at <name> <x> <y> <width> <height>   where something is drawn, in window pixels: "cell:<row>:<column>"
//                                        once at start; "dialog", "row:<entry name>", "filetype", "filter<index>"
//                                        (the file-type drop-down's entries), "button:<caption>" and "message"
//                                        when a dialog shows or changes what it lists
//   rows <name>,<name>,...               the file dialog's entries in row order, after every change
//   name <text>                          its file-name field, after every change
//   folder <path>                        the folder it shows: the last line of each report (after its "at" lines)
//   event kind=<kind> type=<type> id=<id> ivalue=<i> bvalue=<0|1> data=<s_data> text=<s_value>
//   screenshot <path>                    the interface's own screenshots, taken at every such report of the
//                                        file dialog (the dialog is modal: no shortcut reaches the demo then)
//   editing <row> <column>               a table cell's text is being edited and has the keyboard focus
//   bye
// Shortcuts: Ctrl+O opens the file dialog on the folder given, Ctrl+M a question box (Enter answers "Save",
// Escape "Cancel"), Ctrl+Q quits. A double click on a table cell starts editing it; the edit comes back as
// the table's rename event.
// Arguments: <folder to browse> [screenshot folder] [seconds to run, at most 180]. It ends on Ctrl+Q, on the
// window's close or when the time is up.

#include "tests/vesk/gl/ui/vglui/e2e/demo_window.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/file_dialog.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/table.h"
#include "vesk/gl/ui/vglui/vglui.h"
#include "vesk/timing/clock/clocks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace vglui_dialogs_demo {

using vglui_demo_support::demo_window;
using vglui_demo_support::say;
using vglui_demo_support::seconds_argument;

namespace ui = vesk::vglui;

constexpr int window_width = 1000;
constexpr int window_height = 720;

constexpr int32_t panel_id = 300;
constexpr int32_t table_id = 301;
constexpr int32_t dialog_id = 310;
constexpr int32_t dialog_caller_id = 311; // the id of the file dialog's accept and cancel events
constexpr int32_t question_id = 320;
constexpr int32_t open_command = 903;     // Ctrl+O
constexpr int32_t question_command = 904; // Ctrl+M
constexpr int32_t quit_command = 902;     // Ctrl+Q
constexpr unsigned int table_rows = 3;
constexpr unsigned int table_columns = 2;

void report(const std::string& name, const ui::item* it)
{
    if (it == nullptr)
        return;
    const ui::point at = it->global_position();
    say("at " + name + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(it->width()) +
        " " + std::to_string(it->height()));
}

// Names in "at" lines are one word: blanks become underscores.
std::string one_word(std::string text)
{
    for (char& c : text)
        if (c == ' ')
            c = '_';
    return text;
}

struct demo_panel {
    ui::widget* panel = nullptr;
    ui::table* grid = nullptr;
};

demo_panel make_panel()
{
    demo_panel made;
    // Visible, with its title bar, fixed in place.
    auto* panel = new ui::widget("dialogs", panel_id, true, true, true, {10, 10});
    made.panel = panel;
    panel->set_size(300, 130);
    auto* grid = new ui::table("cues", table_id);
    made.grid = grid;
    panel->insert_item(grid);
    grid->set_position(10, 30);
    grid->set_size(280, 90);
    grid->set_column_header_height(20);
    grid->resize(table_rows, table_columns);
    const char* titles[] = {"Cue", "Kind"};
    const char* texts[table_rows][table_columns] = {{"intro", "video"}, {"opening", "audio"}, {"finale", "light"}};
    for (unsigned int c = 0; c < table_columns; ++c) {
        auto header = grid->get_column_header(c);
        header->set_label(titles[c]);
        header->set_width(120);
    }
    for (unsigned int r = 0; r < table_rows; ++r) {
        auto header = grid->get_row_header(r);
        header->set_height(20);
        header->set_data_id(int32_t(400 + r));
        for (unsigned int c = 0; c < table_columns; ++c)
            grid->get_cell(r, c)->set_label(texts[r][c]);
    }
    grid->get_selection()->set_mode(ui::selection_cell);
    panel->set_alpha(1.0f);
    return made;
}

void open_file_dialog(const std::string& folder)
{
    ui::event accept_event(ui::type_button, dialog_caller_id);
    accept_event.event_type = ui::event_button_pressed;
    accept_event.b_value = true;
    ui::event cancel_event = accept_event;
    cancel_event.b_value = false;
    auto* dialog = new ui::file_dialog(
        "Import media", dialog_id, true, ui::button_definition("Open", 1, accept_event, 13),
        ui::button_definition("Cancel", 0, cancel_event, 27), ui::button_definition(),
        {{"All files (*.*)", {"*.*"}}, {"PNG image (*.png)", {"*.png"}}}, ui::file_dialog::mode_open, folder);
    ui::vglui_interface::instance()->show_message_box(dialog, true, false);
}

void open_question()
{
    auto* box = new ui::message_box("Closing the show", "Save the changes to the show before closing?", question_id,
                                    {0, 0}, true, ui::button_definition("Save", 1, ui::event(), 13),
                                    ui::button_definition("Don't save", 2, ui::event(), -1),
                                    ui::button_definition("Cancel", 0, ui::event(), 27), nullptr);
    ui::message_box::show(box, true);
}

// The open file dialog (the newest open one), or null.
ui::file_dialog* open_dialog()
{
    const auto& boxes = ui::vglui_interface::instance()->message_boxes();
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if (auto* dialog = dynamic_cast<ui::file_dialog*>(*it); dialog != nullptr && dialog->is_open())
            return dialog;
    return nullptr;
}

ui::message_box* open_question_box()
{
    const auto& boxes = ui::vglui_interface::instance()->message_boxes();
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        auto* box = dynamic_cast<ui::message_box*>(*it);
        if (box != nullptr && box->is_open() && box->id() == question_id)
            return box;
    }
    return nullptr;
}

// What the file dialog shows, reported whenever it changes (after a frame laid it out, with nothing
// left to list in the background).
class dialog_reporter {
public:
    // True when it reported.
    bool frame()
    {
        ui::file_dialog* dialog = open_dialog();
        if (dialog == nullptr) {
            last_.clear();
            return false;
        }
        if (dialog->background_busy())
            return false;
        std::string rows;
        for (const std::string& name : dialog->row_names())
            rows += (rows.empty() ? "" : ",") + name;
        ui::combo* types = dialog->type_combo();
        ui::list* drop_down = types != nullptr ? types->get_drop_down() : nullptr;
        const std::string name = dialog->name_field() != nullptr ? dialog->name_field()->text() : std::string();
        const ui::point at = dialog->global_position();
        const std::string signature = dialog->current_path() + "\n" + rows + "\n" + name + "\n" +
                                      std::to_string(drop_down != nullptr ? drop_down->row_count() : -1) + "\n" +
                                      std::to_string(at.x) + "," + std::to_string(at.y);
        if (signature == last_)
            return false;
        last_ = signature;
        report("dialog", dialog);
        if (ui::list* entries = dialog->entry_list())
            for (const ui::list_item* row : entries->row_items())
                report("row:" + one_word(row->label()), row);
        report("filetype", types);
        if (drop_down != nullptr)
            for (int32_t i = 0; i < drop_down->row_count(); ++i)
                report("filter" + std::to_string(i), drop_down->row_item(i));
        if (ui::widget* buttons = dialog->button_row())
            for (const ui::item* it : buttons->items())
                report("button:" + one_word(it->label()), it);
        say("rows " + rows);
        say("name " + name);
        say("folder " + dialog->current_path());
        return true;
    }

private:
    std::string last_;
};

int run(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: vglui_dialogs_demo <folder to browse> [screenshot folder] [seconds]" << std::endl;
        return 1;
    }
    const std::string browse = argv[1];
    const std::string folder = argc > 2 ? argv[2] : "screenshots";
    const int seconds = seconds_argument(argc, argv, 3, 90, 180);

    demo_window window("vglui dialogs demo", window_width, window_height);
    if (!window.opened())
        return 2;
    ui::vglui_interface* interface = window.ui();
    const std::pair<int32_t, int32_t> shortcuts[] = {{'O', open_command}, {'M', question_command}, {'Q', quit_command}};
    for (const auto& [key, command] : shortcuts)
        interface->add_global_shortcut(ui::key_shortcut("Demo", "Global", key, true, false, false, command, 2, false));
    const demo_panel made = make_panel();
    interface->add_container(made.panel);

    bool quit = false;
    bool question_wanted = false;
    bool dialog_wanted = false;
    ui::table_cell* edited = nullptr; // the cell whose edit was started and not yet reported
    std::string edited_at;
    interface->set_event_handler([&](const ui::event& value) {
        say("event kind=" + std::to_string(value.event_type) + " type=" + std::to_string(value.type) +
            " id=" + std::to_string(value.id) + " ivalue=" + std::to_string(value.i_value) +
            " bvalue=" + std::to_string(int(value.b_value)) + " data=" + value.s_data + " text=" + value.s_value);
        if (value.event_type == ui::event_shortcut_key) {
            quit = quit || value.id == quit_command;
            question_wanted = question_wanted || value.id == question_command;
            dialog_wanted = dialog_wanted || value.id == open_command;
        }
        // The owner answers a double click on a cell by editing it (the current cell is the clicked one).
        if (value.type == ui::type_table && value.id == table_id && value.event_type == ui::event_mouse_double_click &&
            value.a_data >= 0 && value.b_data >= 0) {
            auto cell = made.grid->get_cell(unsigned(value.a_data), unsigned(value.b_data));
            if (auto* editable = dynamic_cast<ui::table_cell*>(cell.get())) {
                editable->begin_edit();
                edited = editable;
                edited_at = std::to_string(int(value.a_data)) + " " + std::to_string(int(value.b_data));
            }
        }
    });

    bool cells_reported = false;
    bool question_reported = false;
    dialog_reporter dialog_report;
    window.run(seconds, quit, [&] {
        // Places are known once a frame has laid everything out.
        if (!cells_reported) {
            cells_reported = true;
            for (unsigned int r = 0; r < table_rows; ++r)
                for (unsigned int c = 0; c < table_columns; ++c)
                    report("cell:" + std::to_string(r) + ":" + std::to_string(c), made.grid->get_cell(r, c).get());
        }
        if (dialog_report.frame()) {
            for (const std::string& path : interface->save_screenshots(true, folder))
                say("screenshot " + path);
        }
        // The edit is under way once the table's layout gave the cell's text the focus.
        if (edited != nullptr && edited->label_item() != nullptr && edited->label_item()->editing() &&
            interface->focused_item() == edited->label_item()) {
            say("editing " + edited_at);
            edited = nullptr;
        }
        ui::message_box* question = open_question_box();
        if (question != nullptr && !question_reported)
            report("message", question);
        question_reported = question != nullptr;
        // Dialogs open between frames, never inside the interface's delivery of the shortcut.
        if (dialog_wanted) {
            dialog_wanted = false;
            if (open_dialog() == nullptr)
                open_file_dialog(browse);
        }
        if (question_wanted) {
            question_wanted = false;
            if (open_question_box() == nullptr)
                open_question();
        }
    });
    return 0;
}

} // namespace vglui_dialogs_demo

int main(int argc, char** argv)
{
    return vglui_dialogs_demo::run(argc, argv);
}
