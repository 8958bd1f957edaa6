#include "vesk/gl/ui/vglui/pop_up_widget.h"

namespace vesk::vglui {

pop_up_widget::pop_up_widget(item* owner) : pop_up_widget(std::string(), invalid_id, owner) {}

pop_up_widget::pop_up_widget(std::string name, int32_t id, item* owner)
    : widget(std::move(name), id, true, false, true), owner_(owner)
{
}

void pop_up_widget::focus_lost(item* new_focus)
{
    container::focus_lost(new_focus);
    if (owner_)
        owner_->focus_lost(new_focus);
}

} // namespace vesk::vglui
