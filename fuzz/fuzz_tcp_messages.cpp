// Feeds arbitrary bytes, cut into arbitrary reads, to the parser that splits received TCP streams into
// messages at the validity token (the framing of the links between servers and of every TCP server). It
// may not crash, hang or keep more than its bound; the messages must not depend on where reads were cut.
//
// Input: byte 0 chooses the rule set and the message bound, bytes 1..4 the read sizes, the rest is the
// stream. With a small bound, a read size with its high bit set also halves the bound for that read, as a
// server does when its other clients' unfinished messages leave less of its byte budget.
#include "vesk/socket/message_splitter.h"
#include "vesk/socket/socket_layer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vesk::socket::message_splitter;

std::vector<std::string> feed_in_reads(message_splitter& splitter, const std::string& stream, const uint8_t* sizes,
                                       bool moving_bound)
{
    std::vector<std::string> out;
    size_t position = 0;
    size_t turn = 0;
    const std::string& delimiter = splitter.delimiter();
    const size_t bound = splitter.max_message_bytes();
    while (position < stream.size()) {
        const uint8_t size_byte = sizes[turn++ % 4];
        if (moving_bound)
            splitter.set_max_message_bytes((size_byte & 0x80) != 0 ? bound / 2 : bound);
        const size_t read = 1 + size_byte;
        const size_t length = std::min(read, stream.size() - position);
        splitter.feed(std::string_view(stream).substr(position, length), out);
        position += length;
        // The unfinished message is bounded, and while an oversized one is skipped only a possible start
        // of the delimiter is kept.
        if (splitter.is_discarding()) {
            if (splitter.pending().size() >= delimiter.size())
                std::abort();
        } else if (splitter.pending().size() > splitter.max_message_bytes()) {
            std::abort();
        }
    }
    for (const std::string& message : out) {
        if (message.find(delimiter) != std::string::npos || message.size() > bound)
            std::abort();
    }
    splitter.set_max_message_bytes(bound);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const uint8_t choice = data[0];
    const uint8_t* sizes = data + 1;
    const std::string stream(reinterpret_cast<const char*>(data + 5), size - 5);
    const std::string token = vesk::socket::validity_token;
    const auto rule_set = (choice & 1) != 0 ? message_splitter::rules::peer : message_splitter::rules::client;
    // A small bound makes oversized messages common; a large one never drops.
    const size_t bound = (choice & 2) != 0 ? 64 + (choice >> 2) : message_splitter::default_max_message_bytes;

    message_splitter in_reads(rule_set, token, bound);
    const std::vector<std::string> messages = feed_in_reads(in_reads, stream, sizes, (choice & 2) != 0);

    size_t total = 0;
    for (const std::string& message : messages) {
        total += message.size();
        if (rule_set == message_splitter::rules::client && (message.empty() || message == "?"))
            std::abort();
    }
    if (total > stream.size())
        std::abort();

    // With the client's rules and no size drop, the messages depend only on the bytes, not on the reads.
    if (rule_set == message_splitter::rules::client && in_reads.oversized_count() == 0) {
        message_splitter whole(rule_set, token, bound);
        std::vector<std::string> at_once;
        whole.feed(stream, at_once);
        if (whole.oversized_count() == 0 && (at_once != messages || whole.pending() != in_reads.pending()))
            std::abort();
    }
    return 0;
}
