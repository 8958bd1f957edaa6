// Feeds arbitrary bytes as a VCI clip: the input up to the first 0 byte is the information file "clip.vci", the
// rest its data file "clip0.vcd". The decoder opens it and asks for frames and pictures at several places, with
// a seek outside 0..1 and a read region. Nothing may crash or hang; a clip that opens must answer its frames or
// refuse them, never read outside its buffers.
#include "fuzz/fuzz_support.h"
#include "vesk/video/vci_media_file_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The scratch folder, made once and removed at exit (its name outlives every static destructor).
const std::string& folder()
{
    static const std::string* path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_vci_clip_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        auto* kept = new std::string(pattern);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*path, ec);
        });
        return kept;
    }();
    return *path;
}

void write(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (vesk::fuzz::quiet_log("fuzz_vci_clip"), true);
    (void)quiet;
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t info_size = split == nullptr ? size : static_cast<size_t>(split - data);
    const std::string base = folder() + "/clip";
    write(base + ".vci", data, info_size);
    if (split != nullptr)
        write(base + "0.vcd", split + 1, size - info_size - 1);
    else
        std::filesystem::remove(base + "0.vcd");

    vesk::video::vci_media_file_decoder decoder;
    if (!decoder.open_read_file(base, false))
        return 0;
    // A hostile clip may announce frames far larger than the input: only small ones are asked for, so that the
    // target tests reading, not memory.
    if (decoder.get_frame_size() > (64 << 20))
        return 0;
    vesk::picture::picture_rgba rgba;
    vesk::picture::picture_rgb rgb;
    const int count = decoder.get_frame_count();
    for (int frame : {0, 1, count - 1, count, -1}) {
        decoder.get_frame_rgba_picture(rgba, frame);
        decoder.get_frame_rgb_picture(rgb, frame);
    }
    decoder.seek(1.5);
    decoder.set_visible_area(0, 0.25, 1, 0.75);
    decoder.get_frame_rgba_picture(rgba, -1);
    decoder.close();
    return 0;
}
