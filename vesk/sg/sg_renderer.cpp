#include "vesk/sg/sg_renderer.h"

namespace vesk::sg {

sg_renderer::sg_renderer() : test_patterns_(std::make_unique<test_pattern_generator>(test_patterns)) {}

sg_renderer::~sg_renderer() = default;

void sg_renderer::invalidate_depth_maps()
{
    {
        std::lock_guard lock(depth_mutex_);
        depth_records_.clear();
    }
    depth_maps_dirty = true;
}

} // namespace vesk::sg
