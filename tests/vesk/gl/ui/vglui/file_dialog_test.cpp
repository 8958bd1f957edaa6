// The file dialog driven through the interface's dispatch on real folders.
#include "vesk/gl/ui/vglui/file_dialog.h"

#include "tests/support/test_support.h"
#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/static_data.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

namespace vesk::vglui::test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t caller_id = 77;
constexpr int32_t dialog_id = 500;
constexpr uint64_t wait_ms = 20000;

class file_dialog_fixture : public interface_fixture {
protected:
    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        ui_->resize(1280, 1024);
        file_dialog_bookmarks().clear();
        file_dialog_last_position() = {-1, -1};
        file_dialog_shared_state() = file_dialog_shared();
        root_ = dir_.path().string();
        ASSERT_EQ(::vesk::test::run_command(
                      "cd '" + root_ +
                      "' && mkdir -p photos/sub docs && truncate -s 100 photos/a.png && truncate -s 2048 photos/B.PNG "
                      "&& truncate -s 5 photos/notes && truncate -s 6 photos/a.m && truncate -s 7 photos/c.txt && "
                      "truncate -s 8 'photos/blank name.png' && truncate -s 9 'photos/ünï.png' && truncate -s 10 "
                      "photos/x.pngx && truncate -s 11 top.txt && ln -s photos photo_link"),
                  0);
    }

    void TearDown() override
    {
        const bool skipped = IsSkipped();
        interface_fixture::TearDown(); // destroys the dialogs, which store their position
        if (skipped)
            return;
        file_dialog_bookmarks().clear();
        file_dialog_last_position() = {-1, -1};
        file_dialog_shared_state() = file_dialog_shared();
    }

    file_dialog* open(int32_t mode, const std::string& folder, std::vector<file_dialog_filter> filters = {})
    {
        event accept_event(type_button, caller_id);
        accept_event.event_type = event_button_pressed;
        accept_event.b_value = true;
        event cancel_event = accept_event;
        cancel_event.b_value = false;
        auto* dialog = new file_dialog("Import graph", dialog_id, true, button_definition("Open", 1, accept_event, 13),
                                       button_definition("Cancel", 0, cancel_event, 27), button_definition(),
                                       std::move(filters), mode, folder);
        ui_->show_message_box(dialog, true, false);
        settle(dialog);
        return dialog;
    }

    // Lets the background work end and the queued events arrive.
    void settle(file_dialog* dialog)
    {
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(dialog->wait_for_background(wait_ms));
            ui_->process_events();
        }
    }

    list_item* row_named(file_dialog* dialog, const std::string& name)
    {
        for (list_item* row : dialog->entry_list()->row_items()) {
            if (row->label() == name)
                return row;
        }
        return nullptr;
    }

    point centre_of(const item* it) { return it->global_position() + point{it->width() / 2, it->height() / 2}; }

    void click(const item* it, bool twice = false)
    {
        const point at = centre_of(it);
        ui_->update_mouse(at.x, at.y);
        ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::press);
        ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::release);
        if (twice)
            ui_->mouse_event(at.x, at.y, mouse_button::left, mouse_state::double_click);
        ui_->process_events();
    }

    void key(int32_t code)
    {
        ui_->key_event(code, gl::key_action::down);
        ui_->key_event(code, gl::key_action::up);
        ui_->process_events();
    }

    // Lets closed boxes fade out: the interface deletes them and gives the focus back to the dialog.
    void fade_out_closed_boxes()
    {
        ::vesk::test::gl_test_target target(64, 64);
        for (int frame = 0; frame < 4; ++frame) {
            now_ += 400;
            ui_->draw();
        }
        ui_->process_events();
    }

    // The events the caller's template produced (the accept or cancel button's event).
    std::vector<event> caller_events() const
    {
        std::vector<event> found;
        for (const auto& value : delivered_) {
            if (value.id == caller_id && value.type == type_button)
                found.push_back(value);
        }
        return found;
    }

    message_box* top_question(file_dialog* dialog)
    {
        const auto& boxes = ui_->message_boxes();
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
            auto* box = dynamic_cast<message_box*>(*it);
            if (box != nullptr && box != dialog && box->is_open())
                return box;
        }
        return nullptr;
    }

    ::vesk::test::temp_dir dir_;
    std::string root_;
};

TEST_F(file_dialog_fixture, open_a_png_by_double_click_filter_and_enter)
{
    file_dialog* dialog = open(0, root_, {{"All files", {"*.*"}}, {"PNG image (*.png)", {"*.png"}}});
    EXPECT_EQ(dialog->current_path(), root_);
    // Folders first (the link to a folder is listed as a folder), then files.
    EXPECT_EQ(dialog->row_names(), (std::vector<std::string>{"docs", "photo_link", "photos", "top.txt"}));

    list_item* photos = row_named(dialog, "photos");
    ASSERT_NE(photos, nullptr);
    click(photos, true);
    settle(dialog);
    EXPECT_EQ(dialog->current_path(), root_ + "/photos");
    EXPECT_EQ(dialog->row_names().size(), 9u);
    EXPECT_TRUE(dialog->back_button()->enabled());

    // The file-type combo through the keyboard: the second filter.
    ui_->set_focus(dialog->type_combo());
    key(0x28);
    settle(dialog);
    EXPECT_EQ(dialog->row_names(), (std::vector<std::string>{"sub", "a.png", "B.PNG", "blank name.png", "ünï.png"}));

    list_item* chosen = row_named(dialog, "blank name.png");
    ASSERT_NE(chosen, nullptr);
    click(chosen);
    ASSERT_EQ(dialog->selection().size(), 1u);
    EXPECT_EQ(dialog->name_field()->text(), "blank name.png");
    key(13);
    const auto events = caller_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].s_value, root_ + "/photos/blank name.png");
    EXPECT_TRUE(events[0].b_value);
    EXPECT_FALSE(dialog->is_open());
    const bool result_sent = std::any_of(delivered_.begin(), delivered_.end(), [](const event& value) {
        return value.type == type_message_box && value.id == dialog_id && value.i_value == 1;
    });
    EXPECT_TRUE(result_sent);
}

TEST_F(file_dialog_fixture, several_files_folder_modes_and_missing_folders)
{
    file_dialog* several = open(1, root_ + "/photos", {{"Images", {"*.png"}}});
    several->name_field()->set_text("");
    key(13); // nothing selected: an empty answer
    ASSERT_EQ(caller_events().size(), 1u);
    EXPECT_EQ(caller_events()[0].s_value, "");
    delivered_.clear();

    file_dialog* folders = open(2, root_, {{"Images", {"*.png"}}});
    EXPECT_EQ(folders->type_combo(), nullptr);
    EXPECT_EQ(folders->row_names(), (std::vector<std::string>{"docs", "photo_link", "photos"}));
    folders->path_field()->set_text("");
    folders->navigate(root_ + "/does not exist", true);
    ASSERT_TRUE(folders->wait_for_background(wait_ms)); // the folder is checked on the worker
    message_box* error = top_question(folders);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "The folder '" + root_ + "/does not exist' does not exist or is inaccessible.");
    EXPECT_EQ(folders->current_path(), root_);
    error->on_button_1(event());
    ui_->set_focus(folders); // the interface gives it back once the error box has faded out
    key(13);                 // nothing selected: the shown folder
    ASSERT_EQ(caller_events().size(), 1u);
    EXPECT_EQ(caller_events()[0].s_value, root_);
}

TEST_F(file_dialog_fixture, save_refuses_names_with_separators_and_replace_keeps_the_file)
{
    ::vesk::test::write_file(root_ + "/docs/a.txt", "old content");
    file_dialog* dialog = open(3, root_ + "/docs", {{"Text", {"*.txt"}}});
    for (const std::string bad : {"../x", "/etc/x", "sub/x"}) {
        dialog->name_field()->set_text(bad);
        key(13);
        message_box* error = top_question(dialog);
        ASSERT_NE(error, nullptr) << bad;
        EXPECT_NE(error->text().find("folder separator"), std::string::npos);
        error->on_button_1(event());
        fade_out_closed_boxes();
    }
    EXPECT_TRUE(caller_events().empty());
    EXPECT_TRUE(dialog->is_open());

    dialog->name_field()->set_text("a.txt");
    key(13);
    message_box* question = top_question(dialog);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "The file 'a.txt' already exists.\n\nWould you like to replace it or create a copy?");
    question->on_button_1(event()); // "replace"
    ui_->process_events();
    ASSERT_EQ(caller_events().size(), 1u);
    EXPECT_EQ(caller_events()[0].s_value, root_ + "/docs/a.txt");
    EXPECT_EQ(caller_events()[0].s_data, file_dialog::replace_marker);
    // The dialog deleted nothing: the caller's writer replaces the file.
    EXPECT_EQ(::vesk::test::read_file(root_ + "/docs/a.txt"), "old content");
}

TEST_F(file_dialog_fixture, save_as_copy_takes_the_next_free_number)
{
    ::vesk::test::write_file(root_ + "/docs/a.txt", "x");
    ::vesk::test::write_file(root_ + "/docs/a (2).txt", "x");
    file_dialog* dialog = open(3, root_ + "/docs");
    dialog->name_field()->set_text("a.txt");
    key(13);
    message_box* question = top_question(dialog);
    ASSERT_NE(question, nullptr);
    question->on_button_2(event()); // "copy"
    ui_->process_events();
    ASSERT_EQ(caller_events().size(), 1u);
    EXPECT_EQ(caller_events()[0].s_value, root_ + "/docs/a (3).txt");
}

TEST_F(file_dialog_fixture, copy_paste_in_the_same_folder_and_cut_paste_elsewhere)
{
    ::vesk::test::write_file(root_ + "/docs/a.txt", "payload");
    file_dialog* dialog = open(0, root_ + "/docs");
    click(row_named(dialog, "a.txt"));
    modifiers_.ctrl = true;
    key('C');
    key('V');
    modifiers_.ctrl = false;
    settle(dialog);
    EXPECT_EQ(::vesk::test::read_file(root_ + "/docs/a - Copy.txt"), "payload");
    ASSERT_EQ(dialog->selection().size(), 1u);
    EXPECT_EQ(dialog->selection()[0]->name, "a - Copy.txt");

    // The same paste again clashes with "a - Copy.txt": "copy" numbers it.
    modifiers_.ctrl = true;
    key('V');
    modifiers_.ctrl = false;
    settle(dialog);
    message_box* question = top_question(dialog);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(),
              "The file 'a.txt' already exists.\n\nWould you like to replace it or copy it to another file?");
    question->on_button_2(event());
    ui_->process_events();
    settle(dialog);
    fade_out_closed_boxes();
    EXPECT_TRUE(fs::exists(root_ + "/docs/a - Copy (1).txt"));

    // Cut, open the sibling folder, paste: moved, and the clipboard is empty afterwards.
    click(row_named(dialog, "a.txt"));
    modifiers_.ctrl = true;
    key('X');
    modifiers_.ctrl = false;
    dialog->navigate(root_ + "/photos/sub", true);
    settle(dialog);
    modifiers_.ctrl = true;
    key('V');
    modifiers_.ctrl = false;
    settle(dialog);
    EXPECT_FALSE(fs::exists(root_ + "/docs/a.txt"));
    EXPECT_EQ(::vesk::test::read_file(root_ + "/photos/sub/a.txt"), "payload");
    EXPECT_TRUE(dialog->clipboard().empty());
    EXPECT_EQ(dialog->row_names(), (std::vector<std::string>{"a.txt"}));
}

TEST_F(file_dialog_fixture, folder_paste_into_itself_is_refused_and_a_copy_keeps_links)
{
    file_dialog* dialog = open(0, root_);
    click(row_named(dialog, "photos"));
    modifiers_.ctrl = true;
    key('C');
    modifiers_.ctrl = false;
    dialog->paste(root_ + "/photos/sub", 0);
    message_box* error = top_question(dialog);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "Cannot copy a folder inside itself");
    error->on_button_1(event());
    ui_->process_events();

    ASSERT_EQ(::vesk::test::run_command("ln -s ../../top.txt '" + root_ + "/photos/sub/link'"), 0);
    dialog->paste(root_, 0); // into the folder that holds it
    settle(dialog);
    EXPECT_TRUE(fs::is_directory(root_ + "/photos - Copy"));
    EXPECT_EQ(fs::file_size(root_ + "/photos - Copy/B.PNG"), 2048u);
    EXPECT_TRUE(fs::is_symlink(root_ + "/photos - Copy/sub/link"));
}

TEST_F(file_dialog_fixture, new_folder_twice_and_rename)
{
    file_dialog* dialog = open(0, root_ + "/docs");
    dialog->new_folder();
    settle(dialog);
    dialog->new_folder();
    settle(dialog);
    EXPECT_TRUE(fs::is_directory(root_ + "/docs/New folder"));
    EXPECT_TRUE(fs::is_directory(root_ + "/docs/New folder (1)"));
    ASSERT_EQ(dialog->selection().size(), 1u);
    EXPECT_EQ(dialog->selection()[0]->name, "New folder (1)");

    dialog->commit_rename(dialog->selection()[0]->id, "../escaped");
    EXPECT_FALSE(fs::exists(root_ + "/escaped"));
    message_box* error = top_question(dialog);
    ASSERT_NE(error, nullptr);
    error->on_button_1(event());
    ui_->process_events();

    dialog->commit_rename(dialog->selection()[0]->id, "Renamed ü");
    settle(dialog);
    EXPECT_TRUE(fs::is_directory(root_ + "/docs/Renamed ü"));
    ASSERT_EQ(dialog->selection().size(), 1u);
    EXPECT_EQ(dialog->selection()[0]->name, "Renamed ü");
}

TEST_F(file_dialog_fixture, renaming_onto_an_existing_name_replaces_nothing)
{
    ::vesk::test::write_file(root_ + "/docs/a.txt", "a");
    ::vesk::test::write_file(root_ + "/docs/b.txt", "b");
    file_dialog* dialog = open(0, root_ + "/docs");
    click(row_named(dialog, "a.txt"));
    ASSERT_EQ(dialog->selection().size(), 1u);
    dialog->commit_rename(dialog->selection()[0]->id, "b.txt");
    message_box* error = top_question(dialog);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->text().find("Cannot rename 'a.txt' to 'b.txt'"), std::string::npos);
    EXPECT_EQ(::vesk::test::read_file(root_ + "/docs/a.txt"), "a");
    EXPECT_EQ(::vesk::test::read_file(root_ + "/docs/b.txt"), "b");
    EXPECT_EQ(row_named(dialog, "a.txt")->label(), "a.txt");
}

TEST_F(file_dialog_fixture, a_drag_move_that_cannot_copy_everything_keeps_the_rest_and_says_so)
{
    ASSERT_EQ(::vesk::test::run_command("cd '" + root_ +
                                        "/docs' && mkdir 'to move' && truncate -s 4000 'to move/ok.bin' && "
                                        "mkfifo 'to move/pipe'"),
              0);
    file_dialog* dialog = open(0, root_ + "/docs");
    click(row_named(dialog, "to move"));
    // Dropping onto the folder that already holds it does nothing.
    dialog->drop_on_folder(dialog->current());
    settle(dialog);
    EXPECT_TRUE(fs::exists(root_ + "/docs/to move/ok.bin"));
    EXPECT_EQ(top_question(dialog), nullptr);

    // Into a folder that has one of that name already: merged by copying, the source deleted per entry.
    ASSERT_EQ(::vesk::test::run_command("mkdir '" + root_ + "/photos/sub/to move'"), 0);
    const auto target =
        std::make_shared<system::file_structure>("sub", root_ + "/photos/sub", true, 0, 0, "File folder", 0, 0);
    dialog->drop_on_folder(target);
    settle(dialog);
    message_box* question = top_question(dialog);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text().rfind("The folder 'to move' already exists.", 0), 0u);
    question->on_button_1(event()); // "merge and replace"
    ui_->process_events();
    settle(dialog);
    fade_out_closed_boxes();
    EXPECT_EQ(fs::file_size(root_ + "/photos/sub/to move/ok.bin"), 4000u);
    EXPECT_FALSE(fs::exists(root_ + "/docs/to move/ok.bin"));
    EXPECT_TRUE(fs::exists(root_ + "/docs/to move/pipe")); // not copied, so not deleted
    message_box* error = top_question(dialog);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->text().find("pipe"), std::string::npos);
    EXPECT_FALSE(dialog->clipboard().empty()); // kept for another try
}

TEST_F(file_dialog_fixture, dragging_a_file_onto_a_folder_row_moves_it)
{
    ::vesk::test::write_file(root_ + "/moved me.txt", "m");
    file_dialog* dialog = open(0, root_);
    list_item* file = row_named(dialog, "moved me.txt");
    list_item* folder = row_named(dialog, "docs");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(folder, nullptr);
    click(file);
    const point from = centre_of(file);
    const point to = centre_of(folder);
    ui_->mouse_event(from.x, from.y, mouse_button::left, mouse_state::press);
    for (int step = 1; step <= 8; ++step)
        ui_->mouse_event(from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8, mouse_button::left,
                         mouse_state::drag);
    ui_->mouse_event(to.x, to.y, mouse_button::left, mouse_state::release);
    ui_->process_events();
    settle(dialog);
    EXPECT_EQ(::vesk::test::read_file(root_ + "/docs/moved me.txt"), "m");
    EXPECT_FALSE(fs::exists(root_ + "/moved me.txt"));
}

TEST_F(file_dialog_fixture, places_open_the_users_folders)
{
    ::vesk::test::temp_dir home;
    ASSERT_EQ(::vesk::test::run_command("mkdir -p '" + home.file("Downloads") + "'"), 0);
    const char* old_home = std::getenv("HOME");
    const std::string saved = old_home != nullptr ? old_home : "";
    ::setenv("HOME", home.path().c_str(), 1);
    file_dialog* dialog = open(0, root_);
    list_item* downloads = dialog->places_list()->row_item(1);
    ASSERT_NE(downloads, nullptr);
    EXPECT_EQ(downloads->label(), "Downloads");
    click(downloads);
    settle(dialog);
    ::setenv("HOME", saved.c_str(), 1);
    EXPECT_EQ(dialog->current_path(), home.file("Downloads"));
    EXPECT_EQ(dialog->back_history().back(), root_);
}

TEST_F(file_dialog_fixture, import_folders_sends_every_file_below_the_selected_folders)
{
    event template_event(type_button, caller_id);
    template_event.b_value = true;
    auto* dialog =
        new file_dialog("Add to archive", dialog_id, true, button_definition("Add to archive", 1, template_event, 13),
                        button_definition("Cancel", 0, template_event, 27),
                        button_definition("Import folders", 1, template_event, -1), {}, 1, root_);
    ui_->show_message_box(dialog, true, false);
    settle(dialog);
    click(row_named(dialog, "docs"));
    dialog->on_button_3(event());
    settle(dialog);
    message_box* error = top_question(dialog);
    ASSERT_NE(error, nullptr); // docs holds no file
    EXPECT_EQ(error->text(), "The file or folder '' does not exist.");
    error->on_button_1(event());
    fade_out_closed_boxes();
    click(row_named(dialog, "photos"));
    dialog->on_button_3(event());
    settle(dialog);
    ASSERT_EQ(caller_events().size(), 1u);
    const std::string value = caller_events()[0].s_value;
    EXPECT_EQ(std::count(value.begin(), value.end(), '|'), 7);
    EXPECT_NE(value.find(root_ + "/photos/ünï.png"), std::string::npos);
    EXPECT_FALSE(dialog->is_open());
}

TEST_F(file_dialog_fixture, an_empty_folder_shows_the_notice)
{
    file_dialog* dialog = open(0, root_ + "/docs", {{"Text", {"*.txt"}}});
    EXPECT_TRUE(dialog->notice_label()->visible_flag());
    EXPECT_EQ(dialog->notice_label()->text(), "No items match your search.");
    dialog->navigate(root_, true);
    settle(dialog);
    EXPECT_FALSE(dialog->notice_label()->visible_flag());
    if (::geteuid() == 0)
        return; // root reads any folder
    ASSERT_EQ(::vesk::test::run_command("chmod 000 '" + root_ + "/photos'"), 0);
    dialog->navigate(root_ + "/photos", true);
    settle(dialog);
    EXPECT_TRUE(dialog->rows().empty());
    EXPECT_TRUE(dialog->notice_label()->visible_flag());
    ::vesk::test::run_command("chmod 755 '" + root_ + "/photos'");
}

TEST_F(file_dialog_fixture, header_sorting_type_ahead_and_splitter)
{
    file_dialog* dialog = open(0, root_);
    click(dialog->header_button(0)); // name again: descending, files first
    EXPECT_EQ(file_dialog_shared_state().sort_key, 1);
    EXPECT_EQ(dialog->row_names(), (std::vector<std::string>{"top.txt", "photos", "photo_link", "docs"}));
    EXPECT_EQ(dialog->header_button(0)->label(), "Name v");
    click(dialog->header_button(3)); // size ascending: folders first, in listing order
    EXPECT_EQ(file_dialog_shared_state().sort_key, 6);
    EXPECT_EQ(dialog->row_names().back(), "top.txt");
    click(dialog->header_button(0));
    EXPECT_EQ(file_dialog_shared_state().sort_key, 0);

    ui_->set_focus(dialog->entry_list());
    key('P');
    ASSERT_EQ(dialog->selection().size(), 1u);
    EXPECT_EQ(dialog->selection()[0]->name, "photo_link");
    now_ += 100;
    key('P'); // the same key again: the next row beginning with P
    EXPECT_EQ(dialog->selection()[0]->name, "photos");
    now_ += 1000;
    key('T');
    EXPECT_EQ(dialog->selection()[0]->name, "top.txt");

    const int32_t width = file_dialog_shared_state().left_panel_width;
    dialog->on_splitter_moved(100 - width - 10); // the left column would be 90 wide: refused
    EXPECT_EQ(file_dialog_shared_state().left_panel_width, width);
    dialog->on_splitter_moved(30);
    EXPECT_EQ(file_dialog_shared_state().left_panel_width, width + 30);
}

TEST_F(file_dialog_fixture, history_back_forward_up)
{
    file_dialog* dialog = open(0, root_);
    click(row_named(dialog, "photos"), true);
    settle(dialog);
    key(8); // Backspace: back, with the folder just left selected
    settle(dialog);
    EXPECT_EQ(dialog->current_path(), root_);
    ASSERT_EQ(dialog->selection().size(), 1u);
    EXPECT_EQ(dialog->selection()[0]->name, "photos");
    dialog->go_forward();
    settle(dialog);
    EXPECT_EQ(dialog->current_path(), root_ + "/photos");
    dialog->go_back();
    settle(dialog);
    dialog->navigate(root_ + "/docs", true);
    settle(dialog);
    EXPECT_TRUE(dialog->forward_history().empty());
    key(37); // Left: up
    settle(dialog);
    EXPECT_EQ(dialog->current_path(), root_);
    EXPECT_EQ(dialog->selection().at(0)->name, "docs");

    dialog->navigate("", true);
    settle(dialog);
    EXPECT_EQ(dialog->current_path(), file_dialog_computer_label);
    EXPECT_EQ(dialog->rows().front()->path, "/");
}

// The UI thread never asks the disk while navigating: the dialog changes only when the worker's answer is
// delivered, both for a folder that is listed and for one that does not exist.
TEST_F(file_dialog_fixture, navigation_answers_arrive_from_the_worker)
{
    file_dialog* dialog = open(0, root_);
    const size_t history = dialog->back_history().size();
    dialog->navigate(root_ + "/docs", true);
    EXPECT_EQ(dialog->current_path(), root_);
    EXPECT_EQ(dialog->back_history().size(), history);
    EXPECT_TRUE(dialog->background_busy());
    ASSERT_TRUE(dialog->wait_for_background(wait_ms));
    EXPECT_EQ(dialog->current_path(), root_ + "/docs");
    ASSERT_EQ(dialog->back_history().size(), history + 1);
    EXPECT_EQ(dialog->back_history().back(), root_);

    dialog->navigate(root_ + "/gone", true);
    EXPECT_EQ(top_question(dialog), nullptr);
    ASSERT_TRUE(dialog->wait_for_background(wait_ms));
    message_box* error = top_question(dialog);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "The folder '" + root_ + "/gone' does not exist or is inaccessible.");
    EXPECT_EQ(dialog->current_path(), root_ + "/docs");
    EXPECT_EQ(dialog->back_history().size(), history + 1);
    error->on_button_1(event());
}

TEST_F(file_dialog_fixture, bookmarks_are_shared_and_unique)
{
    file_dialog* dialog = open(0, root_ + "/docs");
    dialog->add_bookmark();
    dialog->add_bookmark();
    ASSERT_EQ(file_dialog_bookmarks().size(), 1u);
    EXPECT_EQ(file_dialog_bookmarks()[0].name, "docs");
    EXPECT_EQ(dialog->bookmarks_list()->row_count(), 1);
    dialog->navigate(root_, true);
    settle(dialog);
    dialog->open_bookmark("docs");
    settle(dialog);
    EXPECT_EQ(dialog->current_path(), root_ + "/docs");
    dialog->remove_bookmark(root_ + "/docs");
    EXPECT_TRUE(file_dialog_bookmarks().empty());
    EXPECT_EQ(dialog->bookmarks_list()->row_count(), 0);
}

TEST_F(file_dialog_fixture, long_copies_run_in_the_background_with_progress)
{
    ASSERT_EQ(::vesk::test::run_command("truncate -s 300M '" + root_ + "/docs/big.bin'"), 0);
    file_dialog* dialog = open(0, root_ + "/docs");
    click(row_named(dialog, "big.bin"));
    modifiers_.ctrl = true;
    key('C');
    key('V');
    modifiers_.ctrl = false;
    // The key press returned with the copy still owed to the UI: nothing of it ran on this thread.
    EXPECT_TRUE(dialog->background_busy());
    settle(dialog);
    EXPECT_EQ(fs::file_size(root_ + "/docs/big - Copy.bin"), 300u << 20);
    EXPECT_EQ(dialog->progress_text(), "");
}

TEST_F(file_dialog_fixture, results_arrive_through_the_frames_alone)
{
    file_dialog* dialog = open(0, root_);
    click(row_named(dialog, "photos"), true);
    ::vesk::test::gl_test_target target(64, 64);
    for (int frame = 0; frame < 20000 && dialog->current_path() != root_ + "/photos"; ++frame) {
        now_ += 16;
        ui_->draw();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(dialog->current_path(), root_ + "/photos");
    EXPECT_NE(row_named(dialog, "B.PNG"), nullptr);
}

TEST_F(file_dialog_fixture, drives_come_and_go_and_the_shown_folder_follows_the_disk)
{
    file_dialog* dialog = open(0, root_ + "/docs");
    const int32_t before = dialog->folder_tree()->row_count();
    auto locations = std::vector<std::pair<std::string, std::string>>{};
    for (const auto& node : dialog->computer_root()->children)
        locations.emplace_back(node->name, node->path);
    locations.emplace_back("Stick ( /media/stick/ )", root_ + "/photos");
    dialog->sync_drives(locations);
    EXPECT_EQ(dialog->folder_tree()->row_count(), before + 1);
    EXPECT_EQ(dialog->folder_tree()->row_item(before)->label(), "Stick ( /media/stick/ )");
    locations.pop_back();
    dialog->sync_drives(locations);
    EXPECT_EQ(dialog->folder_tree()->row_count(), before);

    // A file written by someone else shows at the next check; a vanished folder gives way to its parent.
    ::vesk::test::gl_test_target target(1280, 1024);
    ::vesk::test::write_file(root_ + "/docs/later.txt", "x");
    now_ += 1500;
    ui_->draw();
    settle(dialog);
    EXPECT_NE(std::find(dialog->row_names().begin(), dialog->row_names().end(), "later.txt"),
              dialog->row_names().end());
    fs::remove_all(root_ + "/docs");
    now_ += 1500;
    ui_->draw();
    settle(dialog);
    EXPECT_EQ(dialog->current_path(), root_);
}

TEST_F(file_dialog_fixture, tree_expands_on_demand)
{
    file_dialog* dialog = open(0, root_);
    // Put the test folder under "Computer" to unfold it like a volume.
    auto locations = std::vector<std::pair<std::string, std::string>>{};
    for (const auto& node : dialog->computer_root()->children)
        locations.emplace_back(node->name, node->path);
    locations.emplace_back("Test", root_);
    dialog->sync_drives(locations);
    const auto& children = dialog->computer_root()->children;
    const auto test_node =
        std::find_if(children.begin(), children.end(), [&](const auto& node) { return node->path == root_; });
    ASSERT_NE(test_node, children.end());
    dialog->expand_tree_item((*test_node)->id);
    settle(dialog);
    std::vector<std::string> labels;
    for (list_item* entry : dialog->folder_tree()->row_items())
        labels.push_back(entry->label());
    const auto at = std::find(labels.begin(), labels.end(), "Test");
    ASSERT_NE(at, labels.end());
    ASSERT_GE(labels.end() - at, 4);
    EXPECT_EQ(*(at + 1), "docs");
    EXPECT_EQ(*(at + 2), "photo_link");
    EXPECT_EQ(*(at + 3), "photos");
    // A folder without sub-folders loses its expand mark.
    const auto docs = std::find_if((*test_node)->children.begin(), (*test_node)->children.end(),
                                   [](const auto& node) { return node->name == "docs"; });
    ASSERT_NE(docs, (*test_node)->children.end());
    dialog->expand_tree_item((*docs)->id);
    settle(dialog);
    for (list_item* entry : dialog->folder_tree()->row_items()) {
        if (entry->label() == "docs") {
            EXPECT_FALSE(entry->has_children());
        }
    }
    // A folder made by a file operation appears in the unfolded branch.
    dialog->navigate(root_, true);
    settle(dialog);
    ASSERT_EQ(::vesk::test::run_command("mkdir '" + root_ + "/added'"), 0);
    dialog->sync_tree_for_path(root_);
    settle(dialog);
    labels.clear();
    for (list_item* entry : dialog->folder_tree()->row_items())
        labels.push_back(entry->label());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "added"), labels.end());
}

// The texts beside a row's name: date, type and size.
std::vector<std::string> column_texts(file_dialog* dialog, const list_item* row)
{
    std::vector<std::string> texts;
    const auto* holder = dynamic_cast<const container*>(dialog->entry_list()->item_at(row->row_index()));
    const auto* strip = holder != nullptr ? dynamic_cast<const container*>(holder->item_at(2)) : nullptr;
    if (strip == nullptr)
        return texts;
    for (int32_t i = 0; i < strip->item_count(); ++i)
        texts.push_back(static_cast<const label*>(strip->item_at(i))->text());
    return texts;
}

TEST_F(file_dialog_fixture, the_content_fits_the_dialog_and_a_real_click_on_open_accepts)
{
    const std::string long_name = "Current show folder with a name far longer than the left column is wide";
    fs::create_directories(root_ + "/" + long_name);
    ::vesk::test::write_file(root_ + "/" + long_name +
                                 "/a rather long file name that takes more room than the "
                                 "name column.png",
                             std::string(3000, 'x'));
    file_dialog* dialog = open(0, root_ + "/" + long_name, {{"All files", {"*.*"}}, {"PNG", {"*.png"}}});
    dialog->add_bookmark(); // a bookmark as long as the folder's name
    ui_->process_events();

    EXPECT_FALSE(dialog->horizontal_bar_shown());
    EXPECT_FALSE(dialog->vertical_bar_shown());
    const container* column = dialog->folder_tree()->get_parent()->get_parent();
    EXPECT_EQ(column->width(), file_dialog_shared_state().left_panel_width);
    EXPECT_FALSE(dialog->entry_list()->horizontal_bar_shown());
    // The list and its last heading end inside the dialog.
    const point list_end = dialog->entry_list()->global_position() + dialog->entry_list()->size();
    const point dialog_end = dialog->global_position() + dialog->size();
    EXPECT_LE(list_end.x, dialog_end.x);
    const item* size_heading = dialog->header_button(3);
    EXPECT_LE(size_heading->global_position().x + size_heading->width(), dialog_end.x);

    // The button row lies below the file-type combo and wholly inside the dialog.
    const container* buttons = dialog->button_row();
    ASSERT_NE(buttons, nullptr);
    const item* accept = buttons->item_at(0);
    ASSERT_EQ(accept->label(), "Open");
    const item* types = dialog->type_combo();
    EXPECT_GE(accept->global_position().y, types->global_position().y + types->height());
    EXPECT_LE(accept->global_position().y + accept->height(), dialog_end.y);

    // A press on the size column of the file's line selects it; a click on Open then accepts it.
    ASSERT_EQ(dialog->rows().size(), 1u);
    list_item* row = dialog->entry_list()->row_item(0);
    const point at_size = row->global_position() + point{row->width() - 10, row->height() / 2};
    ui_->update_mouse(at_size.x, at_size.y);
    ui_->mouse_event(at_size.x, at_size.y, mouse_button::left, mouse_state::press);
    ui_->mouse_event(at_size.x, at_size.y, mouse_button::left, mouse_state::release);
    ui_->process_events();
    ASSERT_EQ(dialog->selection().size(), 1u);
    click(accept);
    const auto events = caller_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].s_value,
              root_ + "/" + long_name + "/a rather long file name that takes more room than the name column.png");
    EXPECT_FALSE(dialog->is_open());
}

TEST_F(file_dialog_fixture, rows_span_the_list_and_show_every_column)
{
    file_dialog* dialog = open(0, root_ + "/photos");
    list_item* file = row_named(dialog, "B.PNG");
    list_item* folder = row_named(dialog, "sub");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(folder, nullptr);
    const std::regex date_form(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})");
    const auto file_texts = column_texts(dialog, file);
    ASSERT_EQ(file_texts.size(), 3u);
    EXPECT_TRUE(std::regex_match(file_texts[0], date_form)) << file_texts[0];
    EXPECT_EQ(file_texts[1], dialog->rows()[size_t(file->row_index())]->type);
    EXPECT_FALSE(file_texts[1].empty());
    EXPECT_EQ(file_texts[2], "2.0 kB");
    const auto folder_texts = column_texts(dialog, folder);
    ASSERT_EQ(folder_texts.size(), 3u);
    EXPECT_TRUE(std::regex_match(folder_texts[0], date_form)) << folder_texts[0];
    EXPECT_EQ(folder_texts[2], "");

    // Every row is as wide as the list inside its margins; nothing needs a horizontal scroll bar.
    vglui::list* entries = dialog->entry_list();
    for (const list_item* row : entries->row_items())
        EXPECT_EQ(row->width(), entries->width() - 2 * entries->margin()) << row->label();
    EXPECT_FALSE(entries->horizontal_bar_shown());

    // The column texts are drawn: the size of the file shows pixels that the folder's empty size does not.
    ::vesk::test::gl_test_target target(1280, 1024);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ui_->draw();
    const auto text_pixels = [&](const list_item* row) {
        const item* size_heading = dialog->header_button(3);
        const int32_t left = size_heading->global_position().x;
        int32_t count = 0;
        for (int32_t x = left; x < left + size_heading->width(); ++x) {
            for (int32_t y = row->global_position().y + 2; y < row->global_position().y + row->height() - 2; ++y) {
                const auto p = target.pixel(x, 1024 - 1 - y);
                if (p.r > 150 && p.g > 150 && p.b > 150)
                    ++count;
            }
        }
        return count;
    };
    EXPECT_GT(text_pixels(file), 10);
    EXPECT_EQ(text_pixels(folder), 0);

    // With more rows than fit, the rows leave room for the vertical scroll bar and still need no horizontal one.
    for (int i = 0; i < 40; ++i)
        ::vesk::test::write_file(root_ + "/docs/f" + std::to_string(i) + ".txt", "x");
    dialog->navigate(root_ + "/docs", true);
    settle(dialog);
    ASSERT_EQ(entries->row_count(), 40);
    EXPECT_TRUE(entries->vertical_bar_shown());
    EXPECT_FALSE(entries->horizontal_bar_shown());
    EXPECT_LT(entries->row_item(0)->width(), entries->width() - 2 * entries->margin());
}

TEST_F(file_dialog_fixture, toolbar_buttons_show_their_pictures)
{
#ifdef VESK_SKIN_BUILD_DIR
    ui_->reload_skin(VESK_SKIN_BUILD_DIR);
#else
    GTEST_SKIP() << "no built skin";
#endif
    file_dialog* dialog = open(0, root_);
    const container* toolbar = dialog->back_button()->get_parent();
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"Back", 36}, {"Forward", 37}, {"Up", 34}, {"New folder", 134}, {"Bookmark", 135}};
    for (const auto& [caption, element] : expected) {
        const item* found = nullptr;
        for (int32_t i = 0; i < toolbar->item_count(); ++i) {
            if (toolbar->item_at(i)->label() == caption)
                found = toolbar->item_at(i);
        }
        ASSERT_NE(found, nullptr) << caption;
        EXPECT_EQ(found->style(), element) << caption;
        EXPECT_EQ(found->tooltip(), caption);
        EXPECT_NE(ui_->skin_texture(element, 1), nullptr) << caption;
    }
}

TEST_F(file_dialog_fixture, many_bookmarks_and_an_empty_folder_keep_everything_in_place)
{
    file_dialog* dialog = open(0, root_, {{"Text", {"*.txt"}}});
    for (int i = 0; i < 10; ++i) {
        fs::create_directories(root_ + "/docs/mark " + std::to_string(i));
        dialog->navigate(root_ + "/docs/mark " + std::to_string(i), true);
        settle(dialog);
        dialog->add_bookmark();
    }
    ASSERT_EQ(dialog->bookmarks_list()->row_count(), 10);
    // The shown folder is empty: the notice lies over the list, under the headings.
    ASSERT_TRUE(dialog->notice_label()->visible_flag());
    const item* notice = dialog->notice_label();
    const item* entries = dialog->entry_list();
    EXPECT_GE(notice->global_position().y, dialog->header_button(0)->global_position().y + 20);
    EXPECT_LE(notice->global_position().y + notice->height(), entries->global_position().y + entries->height());

    // The bookmarks scroll in their own list; nothing else in the dialog needs a scroll bar.
    EXPECT_TRUE(dialog->bookmarks_list()->vertical_bar_shown());
    const auto* inner = dynamic_cast<const container*>(dialog->item_at(0));
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->horizontal_bar_shown());
    EXPECT_FALSE(inner->vertical_bar_shown());
    EXPECT_FALSE(dialog->vertical_bar_shown());
    const container* column = dialog->folder_tree()->get_parent()->get_parent();
    EXPECT_EQ(column->width(), file_dialog_shared_state().left_panel_width);
}

} // namespace
} // namespace vesk::vglui::test
