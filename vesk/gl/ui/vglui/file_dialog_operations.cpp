// The file dialog's file operations: copy, cut and paste, drops onto folders, renaming and new folders. The
// copies and moves run on the dialog's worker; name clashes wait for the user's answer before going on.
#include "vesk/gl/ui/vglui/file_dialog.h"

#include "vesk/gl/ui/vglui/file_dialog_file_ops.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/static_data.h"
#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

namespace vesk::vglui {

namespace file_dialog_operations_detail {

bool is_root_path(const std::string& path)
{
    return path == file_dialog_computer_label || path == file_dialog::network_label;
}

} // namespace file_dialog_operations_detail

void file_dialog::copy_selection(bool cut)
{
    for (const auto& node : selection_) {
        const std::string path = file_dialog_model::full_path(*node);
        std::string parent;
        if (path.empty() || !file_dialog_model::parent_folder(path, parent)) {
            show_error("Cannot copy drives or network computers");
            return;
        }
    }
    cut_flag_ = cut;
    clipboard_ = selection_;
}

void file_dialog::paste(const std::string& target, size_t start)
{
    using namespace file_dialog_operations_detail;
    if (target.empty() || is_root_path(target))
        return;
    if (start == 0)
        moved_in_run_ = false;
    paste_target_ = target;
    for (size_t index = start; index < clipboard_.size(); ++index) {
        const node_ptr node = clipboard_[index];
        if (!node)
            continue;
        const std::string source = file_dialog_model::full_path(*node);
        if (source == target || target.compare(0, source.size() + 1, source + "/") == 0) {
            show_error("Cannot copy a folder inside itself");
            return;
        }
        std::string parent;
        file_dialog_model::parent_folder(source, parent);
        std::string base;
        std::string extension;
        if (node->is_folder != 0)
            base = file_dialog_model::last_component(source);
        else
            file_dialog_model::split_extension(node->name, base, extension);
        std::string destination = system::path_text::make_path(target, base);
        if (parent == target)
            destination += " - Copy";
        const auto next = [this, target, index] { paste(target, index + 1); };
        if (node->is_folder != 0) {
            if (system::system_tools::directory_exists(destination)) {
                conflict_index_ = index;
                conflict_path_ = destination;
                ask("The folder '" + base + "' already exists.\n\n" +
                        "Would you like to merge and replace all identical files with the new folder's files \nor\n "
                        "copy to another folder?",
                    {"merge and replace", "copy", "cancel"},
                    [this](int32_t answer) { on_folder_conflict_answer(answer); });
                return;
            }
            if (!cut_flag_) {
                destination = create_unique_folder(destination);
                if (destination.empty())
                    continue;
            }
            run_paste_entry(index, destination, false, next);
            return;
        }
        destination += extension;
        if (file_dialog_model::path_taken(destination)) {
            conflict_index_ = index;
            conflict_path_ = destination;
            ask("The file '" + base + extension + "' already exists.\n\n" +
                    "Would you like to replace it or copy it to another file?",
                {"replace", "copy", "cancel"}, [this](int32_t answer) { on_file_conflict_answer(answer); });
            return;
        }
        run_paste_entry(index, destination, false, next);
        return;
    }
    // The run reached its end.
    if (moved_in_run_ && cut_flag_ && run_errors_.empty()) {
        cut_flag_ = false;
        clipboard_.clear();
    }
    finish_operation({}, "", {});
}

void file_dialog::run_paste_entry(size_t index, const std::string& destination, bool merge, std::function<void()> next)
{
    if (index >= clipboard_.size() || !clipboard_[index])
        return;
    const std::string source = file_dialog_model::full_path(*clipboard_[index]);
    const bool move = cut_flag_;
    auto outcome = std::make_shared<file_dialog_file_ops::report>();
    worker_->post(
        move ? "Moving" : "Copying",
        [source, destination, move, merge, outcome](file_dialog_job_context& context) {
            if (move && !merge)
                file_dialog_file_ops::move_entry(source, destination, &context, *outcome);
            else
                file_dialog_file_ops::copy_entry(source, destination, move, &context, *outcome);
        },
        [this, source, destination, move, outcome, next] {
            if (move && outcome->entries_done > 0)
                moved_in_run_ = true;
            if (outcome->cancelled)
                outcome->errors.push_back("Stopped before '" + source + "' was completely copied.");
            std::string source_parent;
            file_dialog_model::parent_folder(source, source_parent);
            std::string destination_parent;
            file_dialog_model::parent_folder(destination, destination_parent);
            std::vector<std::string> touched = {destination_parent, destination};
            if (move)
                touched.push_back(source_parent);
            finish_operation(touched, destination, outcome->errors);
            // The listing is read again first, then the next entry goes.
            check_for_changes(true, [this, destination, next] {
                select_path(destination);
                if (next)
                    next();
            });
        });
}

void file_dialog::finish_operation(const std::vector<std::string>& touched, const std::string&,
                                   const std::vector<std::string>& errors)
{
    for (const auto& path : touched)
        sync_tree_for_path(path);
    run_errors_.insert(run_errors_.end(), errors.begin(), errors.end());
    if (touched.empty() && !run_errors_.empty()) {
        // The end of a run: every fault of it in one message.
        file_dialog_file_ops::report all;
        all.errors = run_errors_;
        run_errors_.clear();
        show_error("Some entries could not be copied or moved:\n" + file_dialog_file_ops::error_summary(all));
    }
}

void file_dialog::on_folder_conflict_answer(int32_t answer)
{
    if (answer != 0 && answer != 1) {
        conflict_path_.clear();
        finish_operation({}, "", {});
        return;
    }
    const std::string destination = answer == 0 ? conflict_path_ : create_unique_folder(conflict_path_);
    conflict_path_.clear();
    const size_t index = conflict_index_;
    if (destination.empty()) {
        paste(paste_target_, index + 1);
        return;
    }
    const std::string target = paste_target_;
    run_paste_entry(index, destination, true, [this, target, index] { paste(target, index + 1); });
}

void file_dialog::on_file_conflict_answer(int32_t answer)
{
    if (answer != 0 && answer != 1) {
        conflict_path_.clear();
        finish_operation({}, "", {});
        return;
    }
    std::string destination = conflict_path_;
    if (answer == 1)
        destination = file_dialog_model::copy_beside_path(conflict_path_, 1);
    // "replace" deletes nothing: the copy lands beside the old file and takes its place in one step.
    conflict_path_.clear();
    const size_t index = conflict_index_;
    const std::string target = paste_target_;
    run_paste_entry(index, destination, false, [this, target, index] { paste(target, index + 1); });
}

void file_dialog::drop_on_folder(const node_ptr& node)
{
    if (!node || node->is_folder == 0)
        return;
    const std::string target = file_dialog_model::normalise_path(node->path);
    for (const auto& selected : selection_) {
        const std::string path = file_dialog_model::full_path(*selected);
        std::string parent;
        if (path.empty() || !file_dialog_model::parent_folder(path, parent)) {
            show_error("Cannot drag drives or network computers");
            return;
        }
        if (parent == target)
            return; // already there
    }
    cut_flag_ = true;
    clipboard_ = selection_;
    paste(target, 0);
}

void file_dialog::start_rename()
{
    if (selection_.size() != 1 || entry_list_ == nullptr)
        return;
    for (size_t index = 0; index < rows_.size(); ++index) {
        if (rows_[index] != selection_[0])
            continue;
        list_item* row = entry_list_->row_item(static_cast<int32_t>(index));
        if (row == nullptr)
            return;
        row->set_editable(true);
        entry_list_->clear_check_states();
        entry_list_->set_selected_index(static_cast<int32_t>(index));
        entry_list_->edit_current_item();
        return;
    }
}

void file_dialog::commit_rename(int32_t node_id, const std::string& new_name)
{
    const node_ptr node = find_node(node_id);
    list_item* row = nullptr;
    if (entry_list_ != nullptr) {
        for (list_item* entry : entry_list_->row_items()) {
            if (entry->custom_id() == node_id)
                row = entry;
        }
    }
    if (row != nullptr)
        row->set_editable(false);
    if (!node || new_name == node->name)
        return;
    const auto restore = [&] {
        if (row != nullptr)
            row->set_label(node->name);
    };
    std::string reason;
    if (!file_dialog_model::is_valid_file_name(new_name, reason)) {
        restore();
        show_error(reason);
        return;
    }
    const std::string folder = current_path();
    const std::string old_path = file_dialog_model::full_path(*node);
    const std::string new_path = system::path_text::make_path(folder, new_name);
    if (!system::system_tools::rename_file(old_path, new_path)) {
        restore();
        show_error("Cannot rename '" + node->name + "' to '" + new_name +
                   "': an entry with that name exists, or the folder is write-protected.");
        return;
    }
    sync_tree_for_path(folder);
    check_for_changes(true, [this, new_path] { select_path(new_path); });
}

void file_dialog::new_folder()
{
    const std::string folder = current_path();
    if (!current_ || file_dialog_operations_detail::is_root_path(folder))
        return;
    const std::string created = create_unique_folder(system::path_text::make_path(folder, "New folder"));
    if (created.empty())
        return;
    sync_tree_for_path(folder);
    check_for_changes(true, [this, created] {
        select_path(created);
        start_rename();
    });
}

std::string file_dialog::create_unique_folder(const std::string& path)
{
    std::string candidate = path;
    system::make_directory_result made = system::system_tools::make_directory(candidate);
    if (made.code == system::make_directory_result::already_exists) {
        // Creating is the test: a name taken between a look and the creation cannot be lost.
        file_dialog_model::first_numbered_name(path, "", 1, 99999, [&](const std::string& name) {
            candidate = name;
            made = system::system_tools::make_directory(candidate);
            return made.code != system::make_directory_result::already_exists;
        });
    }
    if (made.code != system::make_directory_result::created) {
        show_error("Cannot create the folder '" + candidate + "': " + made.message);
        return {};
    }
    return candidate;
}

} // namespace vesk::vglui
