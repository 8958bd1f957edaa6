// The ".cube" reader on any file: no crash, hang or read outside the tables; the status is one of the
// reader's codes, and a loaded file has a table of its declared size.
#include "fuzz/fuzz_support.h"
#include "vesk/color/lut_3d.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string lut_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_cube_lut");
    lut_path =
        (std::filesystem::temp_directory_path() / ("fuzz_cube_lut_" + std::to_string(::getpid()) + ".cube")).string();
    std::atexit([] { std::remove(lut_path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream file(lut_path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    using vesk::color::lut_3d;
    lut_3d lut;
    const int32_t status = lut.load_cube_file(lut_path);
    switch (status) {
    case lut_3d::status_loaded:
    case lut_3d::status_read_error:
    case lut_3d::status_end_of_file:
    case lut_3d::status_line_error:
    case lut_3d::status_unknown_keyword:
    case lut_3d::status_title_error:
    case lut_3d::status_domain_error:
    case lut_3d::status_size_error:
    case lut_3d::status_table_line_error: break;
    default: __builtin_trap();
    }
    if (status != lut.status)
        __builtin_trap();
    if (status == lut_3d::status_loaded) {
        const auto n = static_cast<size_t>(lut.get_size());
        if (n == 0 && lut.table_1d.size() < 2)
            __builtin_trap();
        if (lut.flatten().size() != 3 * n * n * n)
            __builtin_trap();
    }
    return 0;
}
