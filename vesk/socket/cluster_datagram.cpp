#include "vesk/socket/cluster_datagram.h"

#include "vesk/core/string_utils.h"
#include "vesk/socket/socket_layer.h"

namespace vesk::socket {

namespace cluster_datagram_detail {

constexpr std::string_view open_word = "<sorvel_name_ip>";
constexpr std::string_view close_word = "</sorvel_name_ip>";
constexpr std::string_view name_word = "<name/>";
constexpr std::string_view ip_word = "<ip/>";

bool is_space(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
}

// Reads the white-space separated words of a text without copying it.
class word_reader {
public:
    explicit word_reader(std::string_view text) : text_(text) {}

    bool next(std::string_view& word)
    {
        while (position_ < text_.size() && is_space(text_[position_]))
            ++position_;
        if (position_ >= text_.size())
            return false;
        const size_t start = position_;
        while (position_ < text_.size() && !is_space(text_[position_]))
            ++position_;
        word = text_.substr(start, position_ - start);
        return true;
    }

private:
    std::string_view text_;
    size_t position_ = 0;
};

} // namespace cluster_datagram_detail

bool cluster_datagram::is_valid_name(std::string_view name)
{
    if (name.empty() || name.size() > max_name_bytes)
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '<' || c == '>')
            return false;
    }
    return true;
}

std::string cluster_datagram::make_name_announcement(const std::string& name, const std::string& address)
{
    if (!is_valid_name(name) || !is_valid_ip(address))
        return {};
    return "<sorvel_name_ip> <name/> " + string_utils::to_lower(name) + " <ip/> " + address + " </sorvel_name_ip>\n";
}

std::vector<cluster_datagram::announcement> cluster_datagram::parse(std::string_view datagram, size_t* refused)
{
    using namespace cluster_datagram_detail;
    std::vector<announcement> result;
    size_t refused_count = 0;
    if (datagram.size() > max_datagram_bytes) {
        datagram = datagram.substr(0, max_datagram_bytes);
        ++refused_count;
    }

    word_reader reader(datagram);
    std::string_view word;
    while (reader.next(word)) {
        if (word != open_word)
            continue;
        // Words up to the closing word (or the end of the datagram): the word after "<name/>" is the
        // name, the word after "<ip/>" the address.
        std::string_view name;
        std::string_view address;
        bool closed = false;
        while (reader.next(word)) {
            if (word == close_word) {
                closed = true;
                break;
            }
            if (word == name_word) {
                if (!reader.next(name))
                    break;
                if (name == close_word) {
                    name = {};
                    closed = true;
                    break;
                }
            } else if (word == ip_word) {
                if (!reader.next(address))
                    break;
                if (address == close_word) {
                    address = {};
                    closed = true;
                    break;
                }
            }
        }
        const bool well_formed = closed && is_valid_name(name) && !address.empty() && address.size() <= 15 &&
                                 is_valid_ip(std::string(address));
        if (!well_formed || result.size() >= max_announcements) {
            ++refused_count;
            continue;
        }
        result.push_back({string_utils::to_lower(std::string(name)), std::string(address)});
    }
    if (refused)
        *refused = refused_count;
    return result;
}

} // namespace vesk::socket
