#include "vesk/core/undo_action.h"

namespace vesk {

undo_action::undo_action(undoable_object* target, const std::string& name)
    : target_(target), name_(name), description_(name)
{
}

undo_action::undo_action(undoable_object* target, const std::string& name, const std::string& description)
    : target_(target), name_(name), description_(description)
{
}

int64_t undo_action::estimated_size() const
{
    int64_t size = static_cast<int64_t>(name_.size() + description_.size()) + 224;
    if (undo_data_)
        size += undo_data_->estimated_size();
    if (redo_data_)
        size += redo_data_->estimated_size();
    return size;
}

} // namespace vesk
