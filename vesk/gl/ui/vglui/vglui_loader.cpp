#include "vesk/gl/ui/vglui/vglui_loader.h"

namespace vesk::vglui {

item* vglui_loader::load(std::string)
{
    return nullptr;
}

} // namespace vesk::vglui
