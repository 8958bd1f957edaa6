#pragma once

// automation: the stage-automation input of the scene, held by value by the scene graph. Until the stage
// automation lands it keeps its <automation> element verbatim, so a project read and written again loses
// nothing, and answers the two settings its neighbours already ask for (`<network_id>`,
// `<multicast_enabled>`) from that text. Defaults (no element read): network id 0, multicast off, and the
// writer gives the empty element "<automation>\n</automation>\n".
//
// Threads: any; every member locks the automation's own mutex.

#include <iosfwd>
#include <mutex>
#include <string>

namespace vesk::sg {

class automation {
public:
    automation() = default;
    automation(const automation&) = delete;
    automation& operator=(const automation&) = delete;

    // Reads one <automation> element whole (up to its closing tag) and keeps its text. Without the opening
    // tag the stream is put back and nothing changes; a stream that ends before the closing tag is reported
    // and what was read is kept with the closing tag added.
    std::istream& read_xml(std::istream& in);
    // The element as read, or the empty element.
    std::ostream& write_xml(std::ostream& out) const;

    int get_network_id() const;
    bool is_multicast_enabled() const;

private:
    mutable std::mutex mutex_;
    std::string element_text_; // from "<automation>" to "</automation>" inclusive, as read
    int network_id_ = 0;
    bool multicast_enabled_ = false;
};

// The automation's network id, read under its mutex.
inline int get_network_id(const automation& stage_automation)
{
    return stage_automation.get_network_id();
}

} // namespace vesk::sg
