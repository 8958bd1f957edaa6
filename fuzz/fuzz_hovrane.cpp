// Feeds arbitrary bytes to the Hovrane reader as one datagram. Nothing may crash or allocate beyond the
// datagram: the binary part and the value are never longer than the text; what the writer makes reads back.
#include "fuzz/fuzz_support.h"
#include "vesk/socket/hovrane_defs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_hovrane");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t type = -1;
    std::string value;
    std::string bin;
    vesk::socket::read_hovrane_message(text, type, value, bin);
    if (bin.size() > size || value.size() > size)
        std::abort();

    // Any bytes as a binary part, any type: written and read back unchanged.
    const int32_t written_type =
        size >= 4
            ? int32_t(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24)
            : 0;
    int32_t read_type = -1;
    std::string read_value;
    std::string read_bin;
    if (!vesk::socket::read_hovrane_message(vesk::socket::write_hovrane_message(written_type, "", text), read_type,
                                            read_value, read_bin) ||
        read_type != written_type || read_bin != text)
        std::abort();
    return 0;
}
