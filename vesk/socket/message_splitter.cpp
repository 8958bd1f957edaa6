#include "vesk/socket/message_splitter.h"

namespace vesk::socket {

message_splitter::message_splitter(rules rule_set, std::string delimiter, size_t max_message_bytes)
    : rules_(rule_set), delimiter_(std::move(delimiter)), max_message_bytes_(max_message_bytes)
{
}

void message_splitter::set_delimiter(std::string delimiter)
{
    delimiter_ = std::move(delimiter);
}

void message_splitter::set_max_message_bytes(size_t bytes)
{
    max_message_bytes_ = bytes;
}

void message_splitter::clear()
{
    pending_.clear();
    discarding_ = false;
}

void message_splitter::keep(std::string&& piece, bool completes_tail, std::vector<std::string>& out) const
{
    if (rules_ == rules::client) {
        // Empty pieces and the probe's lone "?" carry nothing.
        if (piece.size() > 1 || (piece.size() == 1 && piece[0] != '?'))
            out.push_back(std::move(piece));
        return;
    }
    if (completes_tail || piece != "?")
        out.push_back(std::move(piece));
}

void message_splitter::feed(std::string_view received, std::vector<std::string>& out)
{
    if (received.empty())
        return;
    if (delimiter_.empty()) {
        // No framing: each read is a message of its own (bounded by the read itself).
        out.emplace_back(received);
        return;
    }

    const size_t delimiter_size = delimiter_.size();
    const bool had_tail = !pending_.empty();
    // A delimiter may straddle the previous read: look back just enough for that.
    size_t search_from = pending_.size() >= delimiter_size ? pending_.size() - (delimiter_size - 1) : 0;
    pending_.append(received);

    size_t position = 0;
    bool first = true;
    for (;;) {
        const size_t found = pending_.find(delimiter_, search_from);
        if (found == std::string::npos)
            break;
        if (discarding_) {
            // The end of a message that grew past the bound: dropped with the rest of it.
            discarding_ = false;
        } else if (found - position > max_message_bytes_) {
            ++oversized_count_;
        } else {
            keep(pending_.substr(position, found - position), first && had_tail, out);
        }
        first = false;
        position = found + delimiter_size;
        search_from = position;
    }
    pending_.erase(0, position);

    if (!discarding_ && pending_.size() > max_message_bytes_) {
        ++oversized_count_;
        discarding_ = true;
    }
    if (discarding_ && pending_.size() >= delimiter_size) {
        // Keep only what could be the start of the next delimiter.
        pending_.erase(0, pending_.size() - (delimiter_size - 1));
    }
}

} // namespace vesk::socket
