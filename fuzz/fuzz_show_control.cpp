// Feeds arbitrary bytes to the show-control line input as a show-control server cuts it: a stream from a
// controller, cut at "\n", arriving in pieces whose sizes the input chooses (its first bytes). Nothing may
// crash or grow beyond the bound of one line; every line comes out without its line feed, and no line
// holds more bytes than arrived.
#include "fuzz/fuzz_support.h"
#include "vesk/socket/message_splitter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_show_control");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // A small bound, so that oversized lines are exercised as often as ordinary ones.
    const size_t max_line = 64 + data[0];
    const size_t piece = 1 + data[1] % 32;
    data += 2;
    size -= 2;

    vesk::socket::message_splitter lines(vesk::socket::message_splitter::rules::peer, "\n", max_line);
    std::vector<std::string> out;
    size_t line_bytes = 0;
    for (size_t offset = 0; offset < size; offset += piece) {
        const size_t length = size - offset < piece ? size - offset : piece;
        const size_t before = out.size();
        lines.feed(std::string_view(reinterpret_cast<const char*>(data) + offset, length), out);
        for (size_t i = before; i < out.size(); ++i) {
            if (out[i].find('\n') != std::string::npos || out[i].size() > max_line)
                std::abort();
            line_bytes += out[i].size();
        }
        if (lines.pending().size() > max_line)
            std::abort();
    }
    if (line_bytes + lines.pending().size() > size)
        std::abort();
    return 0;
}
