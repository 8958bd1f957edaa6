#include "vesk/show/color_correction_interface.h"

#include <utility>

namespace vesk::show {

color_correction_interface& color_correction_interface::instance()
{
    static color_correction_interface interface;
    return interface;
}

color_correction_interface::data_pointer color_correction_interface::create_clip_data()
{
    auto data = std::make_shared<color::color_correction_data>();
    data->target = 1;
    return data;
}

color_correction_interface::data_pointer color_correction_interface::duplicate_clip_data(const data_pointer& source)
{
    if (!source)
        return create_clip_data();
    return std::make_shared<color::color_correction_data>(*source);
}

void color_correction_interface::release_clip_data(data_pointer data)
{
    // Nothing else holds clip records yet; the panel that does comes with the colour correction.
    data.reset();
}

void color_correction_interface::set_show_callback(show_callback callback)
{
    show_callback_ = std::move(callback);
}

} // namespace vesk::show
