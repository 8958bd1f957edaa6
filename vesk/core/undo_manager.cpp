#include "vesk/core/undo_manager.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace vesk {

namespace undo_manager_detail {

const char* const module_name = "undo_manager";

void trace(const char* operation, const std::string& target, const std::string& action, int64_t estimate)
{
    log_debug << log_module(module_name) << operation << "\n"
              << target << " - " << action << "\nestimated stack size in bytes = " << static_cast<long long>(estimate)
              << log_end();
}

// A line as a Windows text-mode stream gives it: a carriage return before the line break is dropped.
bool read_line(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

} // namespace undo_manager_detail

// ---------------------------------------------------------------------------------------------------------

undoable_object::undoable_object()
{
    undo_manager::instance()->register_object(this);
}

undoable_object::~undoable_object()
{
    // At shutdown the manager may already be gone; it must not be created again here.
    if (undo_manager::exists())
        undo_manager::instance()->unregister_object(this);
}

// ---------------------------------------------------------------------------------------------------------

undo_manager::undo_manager() = default;

undo_manager::~undo_manager()
{
    undo_stack_.clear();
    redo_stack_.clear();
}

void undo_manager::register_object(undoable_object* object)
{
    if (std::find(objects_.begin(), objects_.end(), object) == objects_.end())
        objects_.push_back(object);
}

void undo_manager::unregister_object(undoable_object* object)
{
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());

    // Actions of a destroyed object could only dangle: delete them from both stacks.
    size_t removed = 0;
    for (auto it = undo_stack_.begin(); it != undo_stack_.end();) {
        if ((*it)->target() == object) {
            estimated_stack_size_ -= (*it)->estimated_size();
            it = undo_stack_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    const size_t redo_before = redo_stack_.size();
    redo_stack_.erase(
        std::remove_if(redo_stack_.begin(), redo_stack_.end(),
                       [object](const std::unique_ptr<undo_action>& action) { return action->target() == object; }),
        redo_stack_.end());
    removed += redo_before - redo_stack_.size();
    if (removed > 0) {
        if (undo_stack_.empty())
            estimated_stack_size_ = 0;
        log_info << log_module(undo_manager_detail::module_name) << "Removed " << static_cast<unsigned long>(removed)
                 << " undo/redo action(s) of an object that was closed; they can no longer be undone." << log_end();
        update_window();
    }
}

void undo_manager::push_action(std::unique_ptr<undo_action> action)
{
    assert_check(action == 0 || is_enable_, "action == 0 || is_enable_", __FILE__, __LINE__,
                 "No action should be pushed when undo_manager is disabled.");
    if (processing_) {
        log_error << log_module(undo_manager_detail::module_name)
                  << "Trying to push an action when processing an undo/redo." << log_end();
        return;
    }
    if (!action)
        return;
    if (action->target() == nullptr) {
        log_error << log_module(undo_manager_detail::module_name) << "The edit \"" << action->name()
                  << "\" names no object that could undo it; it was not recorded and cannot be undone." << log_end();
        return;
    }

    estimated_stack_size_ += action->estimated_size();
    const std::string target_name = action->target()->name();
    const std::string action_name = action->name();
    undo_stack_.push_back(std::move(action));
    while (undo_stack_.size() >= 2 && estimated_stack_size_ > max_stack_size_) {
        estimated_stack_size_ -= undo_stack_.front()->estimated_size();
        undo_stack_.pop_front();
    }
    undo_manager_detail::trace("undo_manager::push_action()", target_name, action_name, estimated_stack_size_);
    redo_stack_.clear();
    update_window();
}

void undo_manager::drop_targetless_undo()
{
    while (!undo_stack_.empty() && undo_stack_.back()->target() == nullptr) {
        log_warning << log_module(undo_manager_detail::module_name) << "The edit \"" << undo_stack_.back()->name()
                    << "\" has no object that could undo it; it was removed from the undo history." << log_end();
        estimated_stack_size_ -= undo_stack_.back()->estimated_size();
        undo_stack_.pop_back();
    }
}

void undo_manager::drop_targetless_redo()
{
    while (!redo_stack_.empty() && redo_stack_.back()->target() == nullptr) {
        log_warning << log_module(undo_manager_detail::module_name) << "The edit \"" << redo_stack_.back()->name()
                    << "\" has no object that could redo it; it was removed from the redo history." << log_end();
        redo_stack_.pop_back();
    }
}

void undo_manager::undo()
{
    if (undo_stack_.empty())
        return;
    processing_ = true;
    drop_targetless_undo();
    if (!undo_stack_.empty()) {
        // Taken off the stack first: the target may close other objects while it applies the action.
        std::unique_ptr<undo_action> action = std::move(undo_stack_.back());
        undo_stack_.pop_back();
        estimated_stack_size_ -= action->estimated_size();
        undoable_object* target = action->target();
        const std::string target_name = target->name();
        if (std::unique_ptr<undo_action> inverse = target->make_inverse_action(*action)) {
            if (inverse->target() != nullptr)
                redo_stack_.push_back(std::move(inverse));
            else
                log_warning << log_module(undo_manager_detail::module_name) << "The inverse of the edit \""
                            << action->name() << "\" names no object; it cannot be redone." << log_end();
        }
        target->undo(*action);
        undo_manager_detail::trace("undo_manager::undo()", target_name, action->name(), estimated_stack_size_);
    }
    processing_ = false;
    update_window();
}

void undo_manager::redo()
{
    if (redo_stack_.empty())
        return;
    processing_ = true;
    drop_targetless_redo();
    if (!redo_stack_.empty()) {
        std::unique_ptr<undo_action> action = std::move(redo_stack_.back());
        redo_stack_.pop_back();
        undoable_object* target = action->target();
        const std::string target_name = target->name();
        if (std::unique_ptr<undo_action> inverse = target->make_inverse_action(*action)) {
            if (inverse->target() != nullptr) {
                estimated_stack_size_ += inverse->estimated_size();
                undo_manager_detail::trace("undo_manager::redo()", target_name, inverse->name(), estimated_stack_size_);
                undo_stack_.push_back(std::move(inverse));
            }
        }
        target->redo(*action);
    }
    processing_ = false;
    update_window();
}

const undo_action* undo_manager::next_undo_action() const
{
    return undo_stack_.empty() ? nullptr : undo_stack_.back().get();
}

const undo_action* undo_manager::next_redo_action() const
{
    return redo_stack_.empty() ? nullptr : redo_stack_.back().get();
}

void undo_manager::clear()
{
    undo_stack_.clear();
    redo_stack_.clear();
    estimated_stack_size_ = 0;
    update_window();
}

undoable_object* undo_manager::find_object(const std::string& name) const
{
    for (undoable_object* object : objects_)
        if (object->name() == name)
            return object;
    return nullptr;
}

std::vector<std::string> undo_manager::object_names() const
{
    std::vector<std::string> names;
    names.reserve(objects_.size());
    for (const undoable_object* object : objects_)
        names.push_back(object->name());
    return names;
}

void undo_manager::write_xml(std::ostream& out) const
{
    out << "<undo_manager>\n";
    for (const undoable_object* object : objects_) {
        out << "<undoable_obj_iter>\n"
            << "<type_id>\n"
            << object->name() << "\n</type_id>\n"
            << "<is_enabled>\n"
            << (object->is_undo_enabled() ? 1 : 0) << "\n</is_enabled>\n"
            << "\n</undoable_obj_iter>\n";
    }
    out << "</undo_manager>\n";
}

void undo_manager::read_xml(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<undo_manager>") {
        in.clear();
        if (start != std::streampos(-1))
            in.seekg(start);
        return;
    }
    while (in >> token && token != "</undo_manager>") {
        if (token != "<undoable_obj_iter>")
            continue;
        undoable_object* object = nullptr;
        bool enabled = false;
        while (in >> token && token != "</undoable_obj_iter>") {
            if (token == "<type_id>") {
                std::string line;
                while (undo_manager_detail::read_line(in, line) && line.empty()) {
                }
                if (line != "</type_id>") {
                    object = find_object(line);
                    in >> token;
                } else {
                    token = line;
                }
                // clang-format off
                VESK_ASSERT(token == ::std::string( "</type_id>" ));
                // clang-format on
            } else if (token == "<is_enabled>") {
                int flag = 0;
                if (in >> flag) {
                    enabled = flag != 0;
                } else {
                    log_error << log_module(undo_manager_detail::module_name)
                              << "The project's undo settings hold an unreadable <is_enabled> value; the object keeps "
                                 "undo recording off. Re-save the project to repair the section."
                              << log_end();
                    in.clear(in.rdstate() & ~std::ios_base::failbit);
                }
                in >> token;
                // clang-format off
                VESK_ASSERT(token == ::std::string( "</is_enabled>" ));
                // clang-format on
            }
        }
        // clang-format off
        VESK_ASSERT(token == ::std::string( "</undoable_obj_iter>" ));
        // clang-format on
        if (object)
            object->set_undo_enabled(enabled);
    }
    // clang-format off
    VESK_ASSERT(token == ::std::string( "</undo_manager>" ));
    // clang-format on
}

xml_stream::ptr undo_manager::action_to_xml(const undo_action& action) const
{
    auto tree = xml_stream::create("undo_action");
    tree->add_sub_stream(xml_stream::create("owner_id", action.target() ? action.target()->name() : std::string()));
    tree->add_sub_stream(xml_stream::create("action_type", action.name()));
    tree->add_sub_stream(xml_stream::create("action_description", action.description()));
    auto undo_node = xml_stream::create("undo_action_stream");
    undo_node->add_sub_stream(action.undo_data());
    tree->add_sub_stream(undo_node);
    auto redo_node = xml_stream::create("redo_action_stream");
    redo_node->add_sub_stream(action.redo_data());
    tree->add_sub_stream(redo_node);
    return tree;
}

bool undo_manager::action_from_xml(undo_action& action, const xml_stream::ptr& tree) const
{
    if (!tree || tree->tag() != "undo_action")
        return false;
    if (!tree->is_valid()) {
        log_error << log_module(undo_manager_detail::module_name)
                  << "An undo action received as text is damaged and was ignored." << log_end();
        return false;
    }
    action.set_target(nullptr);
    action.set_name(std::string());
    std::string owner;
    tree->get_value("owner_id", owner);
    undoable_object* target = find_object(owner);
    if (!target)
        return false;
    action.set_target(target);
    action.set_name(tree->get_value_text("action_type"));
    action.set_description(tree->get_value_text("action_description"));
    auto first_child = [&tree](const char* tag) -> xml_stream::ptr {
        const xml_stream::ptr node = tree->get_sub_stream(tag);
        if (!node || node->sub_streams().empty())
            return nullptr;
        return node->sub_streams().front();
    };
    action.set_undo_data(first_child("undo_action_stream"));
    action.set_redo_data(first_child("redo_action_stream"));
    return true;
}

std::vector<undo_manager::window_row> undo_manager::window_rows() const
{
    constexpr std::array<double, 4> current{0, 0, 0.6, 1};
    constexpr std::array<double, 4> older{0.4, 0.4, 0.4, 1};
    constexpr std::array<double, 4> redoable{0.2, 0.2, 0.2, 1};
    std::vector<window_row> rows;
    rows.reserve(1 + undo_stack_.size() + redo_stack_.size());
    rows.push_back({"No Action", undo_stack_.empty(), current});
    for (size_t i = 0; i < undo_stack_.size(); ++i)
        rows.push_back({undo_stack_[i]->description(), true, i + 1 == undo_stack_.size() ? current : older});
    for (auto it = redo_stack_.rbegin(); it != redo_stack_.rend(); ++it)
        rows.push_back({(*it)->description(), true, redoable});
    return rows;
}

void undo_manager::update_window()
{
    if (window_refresh_)
        window_refresh_();
}

} // namespace vesk
