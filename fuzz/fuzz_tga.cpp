// Feeds arbitrary bytes, as a file, to the TGA reader the image decoder uses. It may neither crash, hang,
// read outside its picture nor allocate more than the file could describe: a picture it fills holds
// exactly the header's width x height pixels.
#include "fuzz/fuzz_support.h"
#include "vesk/video/tga_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string& input_path()
{
    static std::string path;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_tga");
    std::string folder = (std::filesystem::temp_directory_path() / "fuzz_tga_XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        std::abort();
    input_path() = folder + "/input.tga";
    static const std::string kept = folder;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(kept, ec);
    });
    // The reader announces each file on standard output; the fuzzer's own output stays on the error stream.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(input_path().c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    vesk::video::tga_header_info info;
    const bool has_header = vesk::video::read_tga_header(input_path(), info);
    vesk::picture::picture_rgba picture;
    const bool loaded = vesk::video::load_tga(input_path(), picture);
    if (loaded && (!has_header || picture.width() != info.width || picture.height() != info.height ||
                   picture.size() != static_cast<size_t>(info.width) * info.height * 4))
        std::abort();
    // A file loads only when it holds at least one byte per 128 pixels.
    if (loaded && static_cast<uint64_t>(info.width) * info.height > (size + 1) * 128)
        std::abort();
    return 0;
}
