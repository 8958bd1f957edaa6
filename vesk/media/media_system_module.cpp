#include "vesk/media/media_system_module.h"

#include "vesk/core/assert.h"

namespace vesk::media {

media_system* media_system_module::get_media_system() const
{
    VESK_ASSERT(media_system_ != 0);
    return media_system_;
}

} // namespace vesk::media
