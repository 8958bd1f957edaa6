#include "vesk/color/histogram_host_buffers.h"

#include <cstdlib>

namespace vesk::color {

void histogram_host_buffers::release()
{
    for (size_t& size : sizes)
        size = 0;
    for (void*& buffer : buffers) {
        if (buffer != nullptr) {
            std::free(buffer);
            buffer = nullptr;
        }
    }
}

} // namespace vesk::color
