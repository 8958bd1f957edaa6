#include "vesk/gl/ui/vglui/menu_open_state.h"

#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

namespace vesk::vglui::menu_open_state {
namespace {
// The interface does not publish its open menu bar, so the bar is remembered here beside its flag.
bool stand_in_open = false;
container* last_bar = nullptr;

vglui_interface* running_interface()
{
    return dynamic_cast<vglui_interface*>(&host());
}
} // namespace

bool is_open()
{
    if (vglui_interface* ui = running_interface())
        return ui->menu_open();
    return stand_in_open;
}

container* open_bar()
{
    return is_open() ? last_bar : nullptr;
}

void set(bool open, container* bar)
{
    last_bar = open ? bar : nullptr;
    if (vglui_interface* ui = running_interface())
        ui->set_menu_open(open, bar);
    else
        stand_in_open = open;
}

} // namespace vesk::vglui::menu_open_state
