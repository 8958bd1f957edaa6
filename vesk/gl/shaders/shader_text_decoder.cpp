#include "vesk/gl/shaders/shader_text_decoder.h"

#include "vesk/system/compression.h"

namespace vesk::gl {

std::string decode_shader_text(const std::string& text)
{
    return system::zlib_utils::unpack_text(text);
}

} // namespace vesk::gl
