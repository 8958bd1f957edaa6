#pragma once

// vglui::file_dialog (type 20, like every message box): the toolkit's own modal file browser. One class serves
// five modes: 0 open one file, 1 open several files, 2 choose a folder, 3 save, 4 choose a folder while
// seeing files. The caller learns the outcome only through the events of its button definitions: the accept
// button's event carries the chosen path (several joined with "|") in s_value. In save mode, when the user
// chose to replace an existing file, s_data says "replace": the dialog never deletes that file, the caller's
// writer replaces it in one step (system::atomic_file_writer), so a failed save loses nothing.
//
// Content, top to bottom: a toolbar (Back, Forward, Up, New folder, the path field, Bookmark), the browser
// row (the folder tree with the places and bookmarks on the left, a splitter, the entry list with its
// column header and a notice when empty), a progress line, the file-name field and, when filtering, the
// file-type combo; then the message box's button row.
//
// The dialog also copies, cuts, pastes, drags, renames and creates entries (file_dialog_operations.cpp),
// moves through its history, places, bookmarks and folder tree (file_dialog_navigation.cpp,
// file_dialog_tree.cpp).
//
// Threads: the dialog and its widgets belong to the UI thread. Folder listings, the periodic checks, copies
// and moves run on the dialog's worker (file_dialog_worker.h), one after the other; their results come back
// to the UI thread through the interface's event queue before the next frame is drawn (or when
// wait_for_background is called), and only then touch widgets. Destroying the dialog stops the worker after
// the entry it is copying.
//
// Paths are POSIX paths; "Computer" is the level above the file system root, the home folders and the
// mounted volumes.

#include "vesk/gl/ui/vglui/file_dialog_model.h"
#include "vesk/gl/ui/vglui/file_dialog_worker.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/system/file_structure.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {

class button;
class combo;
class label;
class line;
class list;
class list_item;

class file_dialog : public message_box {
public:
    using node_ptr = system::file_structure_ptr;

    enum mode_kind : int32_t {
        mode_open = 0,
        mode_open_several = 1,
        mode_choose_folder = 2,
        mode_save = 3,
        mode_choose_folder_with_files = 4,
    };

    static constexpr const char* browser_title = "File browser";
    static constexpr const char* tree_string_id = "Folder tree";
    static constexpr const char* network_label = "Network";
    // The accept event's s_data when the chosen file exists and is to be replaced by the caller's writer.
    static constexpr const char* replace_marker = "replace";

    // initial_folder: shown first; the working directory when it is not an existing folder. third_button is
    // used in mode 1 only ("Import folders").
    file_dialog(std::string title, int32_t id, bool modal, button_definition accept_button,
                button_definition cancel_button, button_definition third_button,
                std::vector<file_dialog_filter> filters, int32_t mode, std::string initial_folder);
    ~file_dialog() override;

    // A new dialog with the usual buttons around an event template: the accept button {accept_caption, 1,
    // template with b_value true, Enter}, "Cancel" {0, template with b_value false, Escape} and, with
    // folder_button, "Import folders" {1, template with b_value true}. The caller shows it.
    static file_dialog* with_buttons(const event& template_event, std::vector<file_dialog_filter> filters,
                                     const std::string& initial_folder, int32_t mode, const std::string& title,
                                     const std::string& accept_caption, bool folder_button);

    void on_draw(point origin, float alpha) override;
    bool key_event(int32_t key, vglui::key_state key_state) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void hide() override;
    void on_button_1(const event& value) override;
    void on_button_3(const event& value) override;

    // --- Navigation (file_dialog_navigation.cpp) ---
    // Shows a folder ("Computer" for an empty path). The listing is read in the background; `then` runs on
    // the UI thread once it is shown. A folder that does not exist gives a message and changes nothing.
    void navigate(const std::string& path, bool record_history, std::function<void()> then = {});
    void go_back();
    void go_forward();
    void go_up();
    void open_place(int32_t value);
    void add_bookmark();
    void open_bookmark(const std::string& name);
    void remove_bookmark(const std::string& path);
    void select_row(int32_t index);
    void select_path(const std::string& path);
    // The periodic check: drives, then the shown folder (re-listed when it changed on the disk).
    void check_for_changes(bool force, std::function<void()> then = {});
    void on_splitter_moved(int32_t offset);

    // --- File operations (file_dialog_operations.cpp) ---
    // A paste runs over the clipboard from `start`, one background copy or move per entry; a name clash waits
    // for the user's answer, which resumes the run at the next entry. A move deletes a source only after its
    // copy was verified; every fault of a run is reported in one message at its end.
    void copy_selection(bool cut);
    void paste(const std::string& target, size_t start);
    // Moves the selection into the folder (a drop onto a folder row or tree item).
    void drop_on_folder(const node_ptr& node);
    void start_rename();
    // Renames within the shown folder; a name with a separator, or one already taken, is refused.
    void commit_rename(int32_t node_id, const std::string& new_name);
    void new_folder();
    void on_folder_conflict_answer(int32_t answer);
    void on_file_conflict_answer(int32_t answer);
    void on_overwrite_answer(int32_t answer);

    // --- Folder tree (file_dialog_tree.cpp) ---
    // Brings the children of "Computer" in line with the locations {name, path} (file_dialog_places.h).
    void sync_drives(const std::vector<std::pair<std::string, std::string>>& locations);
    void expand_tree_item(int32_t node_id);
    void collapse_tree_item(int32_t node_id);
    void sync_tree_for_path(const std::string& path);

    // --- State for the owner and for tests ---
    // Runs the finished background halves now (never call it while the interface draws); the number run.
    int32_t deliver_background();
    // Waits (up to timeout_ms) until no background work is left, delivering as it ends.
    bool wait_for_background(uint64_t timeout_ms);
    bool background_busy() const { return worker_ && worker_->busy(); }
    std::string progress_text() const { return worker_ ? worker_->progress_text() : std::string(); }
    int32_t mode() const { return mode_; }
    const node_ptr& current() const { return current_; }
    std::string current_path() const;
    const std::vector<node_ptr>& selection() const { return selection_; }
    const std::vector<node_ptr>& rows() const { return rows_; }
    const std::vector<node_ptr>& clipboard() const { return clipboard_; }
    bool cut_flag() const { return cut_flag_; }
    const std::deque<std::string>& back_history() const { return back_history_; }
    const std::deque<std::string>& forward_history() const { return forward_history_; }
    const node_ptr& computer_root() const { return computer_root_; }
    vglui::list* entry_list() const { return entry_list_; }
    vglui::list* folder_tree() const { return folder_tree_; }
    vglui::list* places_list() const { return places_list_; }
    vglui::list* bookmarks_list() const { return bookmarks_list_; }
    vglui::label* path_field() const { return path_field_; }
    vglui::label* name_field() const { return name_field_; }
    vglui::label* notice_label() const { return notice_; }
    vglui::label* progress_label() const { return progress_; }
    vglui::combo* type_combo() const { return type_combo_; }
    vglui::button* back_button() const { return back_button_; }
    vglui::button* forward_button() const { return forward_button_; }
    vglui::button* header_button(int32_t column) const;
    // The name of every listed row, in row order.
    std::vector<std::string> row_names() const;
    // The node with that id below "Computer", or in the shown folder.
    node_ptr find_node(int32_t id) const;

private:
    // Construction (file_dialog.cpp).
    void build_toolbar(widget* inner);
    void build_browser_row(widget* inner);
    void build_left_column(widget* row);
    void build_bottom_bar(widget* inner);
    void update_layout();
    void fit_entry_rows();
    // Caps the bookmarks list so that the bookmarks panel takes at most panel_room pixels of height.
    void fit_bookmarks(int32_t panel_room);
    void update_path_bar();
    void update_sort_indicator();
    void update_name_field();
    void update_notice();
    void refresh_list();
    void apply_listing(const std::string& path, const node_ptr& listed);
    void accept_with(const std::string& value, const std::string& marker);
    void accept();
    void on_entries_event(const event& value);
    void on_name_field_committed(const std::string& text);
    std::vector<std::string> selected_files() const;
    void open_selected_folder();
    bool selected_single_folder(node_ptr& folder) const;
    void show_error(const std::string& text);
    void ask(const std::string& text, const std::vector<std::string>& captions, std::function<void(int32_t)> answer);
    void post_periodic_check();

    // Navigation and tree helpers (file_dialog_navigation.cpp, file_dialog_tree.cpp).
    void on_places_event(const event& value);
    void on_bookmarks_event(const event& value);
    void on_tree_event(const event& value);
    // navigate(), and the first listing (initial: a path that is not an existing folder gives the working
    // directory). The folder is checked and read on the worker; a missing one is reported from the done half.
    void post_listing(const std::string& path, bool record_history, bool initial, std::function<void()> then);
    void add_bookmark_item(const std::string& name, const std::string& path);
    void build_computer_root();
    list_item* make_tree_item(const node_ptr& node, int32_t level);
    int32_t tree_row_of(int32_t node_id) const;
    void insert_tree_items(int32_t row, const std::vector<std::pair<node_ptr, int32_t>>& nodes);
    void apply_tree_branch(const node_ptr& node, std::vector<node_ptr> scanned);

    // Operations helpers (file_dialog_operations.cpp).
    void run_paste_entry(size_t index, const std::string& destination, bool merge, std::function<void()> next);
    void finish_operation(const std::vector<std::string>& touched, const std::string& select,
                          const std::vector<std::string>& errors);
    std::string create_unique_folder(const std::string& path);

    int32_t mode_ = mode_open;
    std::vector<file_dialog_filter> filters_;
    bool filtering_ = false;
    node_ptr current_;
    node_ptr computer_root_;
    node_ptr network_root_;
    std::deque<std::string> back_history_;
    std::deque<std::string> forward_history_;
    std::vector<node_ptr> rows_;
    std::vector<node_ptr> selection_;
    std::vector<node_ptr> clipboard_;
    bool cut_flag_ = false;
    size_t conflict_index_ = 0;
    std::string conflict_path_;
    std::string paste_target_;
    std::string pending_result_;
    uint64_t last_check_time_ = 0;
    uint64_t last_check_ms_ = 0;
    bool check_pending_ = false;
    bool delivery_queued_ = false;
    file_dialog_model::type_ahead type_ahead_;
    bool moved_in_run_ = false;
    std::vector<std::string> run_errors_;
    // Expires with the dialog: answers of question boxes that come after it are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    widget* inner_ = nullptr;
    vglui::button* back_button_ = nullptr;
    vglui::button* forward_button_ = nullptr;
    vglui::label* path_field_ = nullptr;
    widget* left_panel_ = nullptr;
    vglui::list* folder_tree_ = nullptr;
    widget* bookmarks_panel_ = nullptr;
    vglui::list* places_list_ = nullptr;
    vglui::line* separator_ = nullptr;
    vglui::list* bookmarks_list_ = nullptr;
    vglui::line* splitter_ = nullptr;
    widget* right_column_ = nullptr;
    widget* header_ = nullptr;
    std::vector<vglui::button*> header_buttons_;
    vglui::list* entry_list_ = nullptr;
    vglui::label* notice_ = nullptr;
    vglui::label* progress_ = nullptr;
    vglui::label* name_field_ = nullptr;
    vglui::combo* type_combo_ = nullptr;

    std::unique_ptr<file_dialog_worker> worker_;
};

// The dialog's shared values besides the bookmarks and the last position (static_data.h): its size, the left
// column's width, the sort key and the bookmarks panel's minimised state; they outlive every dialog.
struct file_dialog_shared {
    point size{735, 400};
    int32_t left_panel_width = 200;
    int32_t sort_key = 0;
    bool bookmarks_minimized = false;
};
file_dialog_shared& file_dialog_shared_state();

// Shows file_dialog::with_buttons (no centring: the dialog places itself).
void show_import_folders_dialog(const event& template_event, const std::vector<file_dialog_filter>& filters,
                                const std::string& initial_folder, int32_t mode, const std::string& title,
                                const std::string& accept_caption, bool folder_button);

} // namespace vesk::vglui
