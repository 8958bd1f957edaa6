#include "vesk/sg/depth_map.h"

namespace vesk::sg {

depth_renderer::depth_renderer() = default;

depth_renderer::~depth_renderer() = default;

} // namespace vesk::sg
