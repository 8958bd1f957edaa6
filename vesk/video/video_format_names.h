#pragma once

// video_format_table: display names of the SDI capture cards' numeric video-mode codes (256 to 415). Built
// once on first use, never changed: a name belongs to the first code listed with it, so the codes whose
// name repeats an earlier one have no name.
//
// Threads: any thread; the table is built under the singleton's lock.

#include <cstdint>
#include <map>
#include <string>

namespace vesk::video {

class video_format_table {
public:
    static const video_format_table& instance();

    // The name of a code, or an empty text when the code has none.
    std::string get_name(int32_t code) const;
    size_t size() const { return by_code_.size(); }

private:
    video_format_table();

    std::map<int32_t, std::string> by_code_;
    std::map<std::string, int32_t> by_name_;
};

std::string get_video_format_name(int32_t code);

} // namespace vesk::video
