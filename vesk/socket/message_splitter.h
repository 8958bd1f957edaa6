#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::socket {

// Cuts a received byte stream into messages at a delimiter text, keeping the unfinished tail between reads.
//
// Two rule sets, as the two ends of a TCP link read their input:
// - client: empty pieces and a lone "?" (the validity probe once the delimiter is cut off) are dropped;
//   with an empty delimiter each non-empty read is one message.
// - peer: a lone "?" is dropped, except when it completes a stored tail; empty pieces are kept; with an
//   empty delimiter each read is one message and the tail is left alone.
// The tail is bounded: when an unfinished message grows past max_message_bytes it is dropped, and so is
// the rest of it up to the next delimiter; the stream then goes on with the following message.
//
// Threads: one thread at a time (its owner's lock).
class message_splitter {
public:
    enum class rules { client, peer };
    static constexpr size_t default_max_message_bytes = 64u << 20;

    explicit message_splitter(rules rule_set, std::string delimiter = "",
                              size_t max_message_bytes = default_max_message_bytes);

    // Cuts what arrived; the messages are appended to out in order.
    void feed(std::string_view received, std::vector<std::string>& out);

    void set_delimiter(std::string delimiter);
    const std::string& delimiter() const { return delimiter_; }
    void set_max_message_bytes(size_t bytes);
    size_t max_message_bytes() const { return max_message_bytes_; }

    // The unfinished message kept for the next read.
    const std::string& pending() const { return pending_; }
    // Reserves room for the unfinished message (kept when it is cleared).
    void reserve(size_t bytes) { pending_.reserve(bytes); }
    // Forgets the unfinished message (a new connection starts clean).
    void clear();
    // Messages dropped for being longer than the bound, since construction.
    uint64_t oversized_count() const { return oversized_count_; }
    // True while the rest of an oversized message is being skipped.
    bool is_discarding() const { return discarding_; }

private:
    void keep(std::string&& piece, bool completes_tail, std::vector<std::string>& out) const;

    const rules rules_;
    std::string delimiter_;
    size_t max_message_bytes_;
    std::string pending_;
    bool discarding_ = false;
    uint64_t oversized_count_ = 0;
};

} // namespace vesk::socket
