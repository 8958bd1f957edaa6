#pragma once

// automation: the stage-automation input of the scene, held by value by the scene graph. It keeps its
// <automation> element verbatim, so a project read and written again loses nothing, and answers the
// settings its neighbours ask for (`<network_id>`, `<multicast_enabled>`) from that text. Defaults (no element
// read): network id 0, multicast off, and the writer gives the empty element "<automation>\n</automation>\n".
//
// The live side, fed by the automation's network receiver and read by the scene's per-frame update: the
// enabled flag (default off), the prediction mode (0 none, 1 velocity, 2 velocity and acceleration, 3 plus a
// third rate), the latency compensation in ms (default 0) and the axes (id -> state). Readers take copies;
// the per-frame update takes all of it at once (get_frame), so every entry of a frame sees one state.
//
// Threads: any; every member locks the automation's own mutex.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>

namespace vesk::sg {

struct automation_axis {
    int32_t id = -1;
    double value = 0.0;
    double velocity = 0.0;     // per second
    double acceleration = 0.0; // per second squared
    double third_rate = 0.0;   // per second (mode 3)
    double last_update_ms = 0.0;
    double timeout_ms = 0.0; // > 0: rates count as 0 once the axis is older than this

    // value + rate terms by mode, t = (now + latency - last update) / 1000 s.
    double predict(int mode, double latency_ms, double now_ms) const;
};

// The live side as one frame reads it. Without `enabled` the axes are not copied.
struct automation_frame {
    bool enabled = false;
    int prediction_mode = 0;
    double latency_ms = 0.0;
    std::map<int32_t, automation_axis> axes;
};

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

    bool is_enabled() const;
    void set_enabled(bool enabled);
    int get_prediction_mode() const;
    void set_prediction_mode(int mode);
    double get_latency_ms() const;
    void set_latency_ms(double latency_ms);
    std::map<int32_t, automation_axis> get_axes() const;
    void set_axis(const automation_axis& axis);
    void clear_axes();
    // The flag, mode, latency and (when enabled) a copy of the axes, under one lock.
    automation_frame get_frame() const;

private:
    mutable std::mutex mutex_;
    std::string element_text_; // from "<automation>" to "</automation>" inclusive, as read
    int network_id_ = 0;
    bool multicast_enabled_ = false;
    bool enabled_ = false;
    int prediction_mode_ = 0;
    double latency_ms_ = 0.0;
    std::map<int32_t, automation_axis> axes_;
};

// The automation's network id, read under its mutex.
inline int get_network_id(const automation& stage_automation)
{
    return stage_automation.get_network_id();
}

} // namespace vesk::sg
