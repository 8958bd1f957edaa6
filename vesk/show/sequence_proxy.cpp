#include "vesk/show/sequence_proxy.h"

#include "vesk/timing/frame_rate.h"

namespace vesk::show {

sequence_proxy::sequence_proxy()
    : sequence(std::string(), -1, nullptr, nullptr, false, no_master{}),
      clock(static_cast<int32_t>(timing::get_frame_rate_or_default()), false)
{
    feeds_screens = false;
}

sequence_proxy::sequence_proxy(const sequence& source)
    : sequence(source.name, source.id, source.data, source.scene, source.is_composition, no_master{}),
      clock(static_cast<int32_t>(timing::get_frame_rate_or_default()), false)
{
    copy(&source);
    feeds_screens = false;
}

} // namespace vesk::show
