// Feeds arbitrary bytes as a ".vc4" file: the file header reader and its checks, then the window and tile-read
// planning of a header that passed, for an area taken from the input (outside 0..1 included). Nothing may crash,
// and every planned read of an accepted header must lie inside the file and inside the read buffer of one level.
#include "fuzz/fuzz_support.h"
#include "vesk/video/vc4_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (vesk::fuzz::quiet_log("fuzz_vc4_file"), true);
    (void)quiet;
    using namespace vesk::video;
    vc4_header header;
    if (!parse_vc4_file_header(data, size, header))
        return 0;
    std::string reason;
    if (!validate_vc4_header(header, size, reason))
        return 0;
    // The area and level come from the bytes after the header when there are any.
    double area[4] = {0.25, -0.5, 1.5, 0.75};
    uint32_t level = 0;
    if (size >= vc4_header::file_header_size + 36) {
        std::memcpy(area, data + vc4_header::file_header_size, sizeof(area));
        std::memcpy(&level, data + vc4_header::file_header_size + 32, sizeof(level));
    }
    const auto window = plan_vc4_window(header, level, area[0], area[1], area[2], area[3]);
    std::vector<vc4_tile_read> reads(window.rows == 0 ? 1 : window.rows);
    const uint64_t frame = header.frame_count - 1;
    const uint32_t count = plan_vc4_reads(header, window, frame, reads.data(), static_cast<uint32_t>(reads.size()));
    const uint64_t level_bytes = header.level_bytes(window.level);
    for (uint32_t i = 0; i < count; ++i) {
        const auto& r = reads[i];
        if (r.position + r.length > size || r.buffer_offset + r.length > level_bytes)
            std::abort();
    }
    if (window.output_width < 0 || window.output_height < 0)
        std::abort();
    return 0;
}
