#include "vesk/show/color_correction_interface.h"

namespace vesk::show {

void color_correction_interface::release_gpu_resources()
{
    pass_.reset();
}

void color_correction_interface::destroy()
{
    color_correction_interface& cc = instance();
    cc.release_gpu_resources();
    cc.reset();
    cc.current_.reset();
    cc.selection_.clear();
    cc.show_callback_ = {};
}

} // namespace vesk::show
