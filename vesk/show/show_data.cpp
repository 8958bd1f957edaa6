#include "vesk/show/show_data.h"

namespace vesk::show {

show_data::show_data()
    : max_show_time(timing::time::from_timecode(30, 0, 0, 0)),
      sequence_show_time(timing::time::from_timecode(2, 0, 0, 0)),
      composition_show_time(timing::time::from_timecode(0, 5, 0, 0)),
      region_show_time(timing::time::from_timecode(0, 2, 0, 0)), show_clock(30000, true), sequences(this)
{
    for (int32_t type = 0; type < clip_type_count; ++type)
        default_clip_colors[static_cast<size_t>(type)] = get_default_clip_color(type);
}

show_data::~show_data() = default;

} // namespace vesk::show
