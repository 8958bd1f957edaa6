#include "vesk/sg/automation.h"

#include "vesk/core/log_stream.h"

#include <istream>
#include <ostream>
#include <sstream>

namespace vesk::sg {

std::istream& automation::read_xml(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<automation>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    // The element is kept as lines so that writing it again gives back what was read.
    std::string text = "<automation>";
    std::string line;
    std::getline(in, line);
    text += line;
    bool closed = line.find("</automation>") != std::string::npos;
    while (!closed && std::getline(in, line)) {
        text += '\n';
        text += line;
        closed = line.find("</automation>") != std::string::npos;
    }
    if (closed) {
        text.resize(text.find("</automation>") + 13);
    } else {
        in.clear(std::ios::eofbit);
        log_error << log_module("sg") << "The <automation> element of the scene ends without </automation>: the "
                  << "stage automation settings may be incomplete. Check the settings and save the project again."
                  << log_end();
        text += "\n</automation>";
    }

    // The two settings asked for before the stage automation lands: each a number after its tag.
    const auto number_after = [&text](const char* tag, int fallback) {
        const size_t at = text.find(tag);
        if (at == std::string::npos)
            return fallback;
        std::istringstream value(text.substr(at + std::char_traits<char>::length(tag)));
        int number = fallback;
        return value >> number ? number : fallback;
    };
    std::lock_guard<std::mutex> lock(mutex_);
    element_text_ = text;
    network_id_ = number_after("<network_id>", network_id_);
    multicast_enabled_ = number_after("<multicast_enabled>", multicast_enabled_ ? 1 : 0) != 0;
    return in;
}

std::ostream& automation::write_xml(std::ostream& out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (element_text_.empty())
        out << "<automation>\n</automation>\n";
    else
        out << element_text_ << '\n';
    return out;
}

int automation::get_network_id() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return network_id_;
}

bool automation::is_multicast_enabled() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return multicast_enabled_;
}

} // namespace vesk::sg

namespace vesk::sg {

double automation_axis::predict(int mode, double latency_ms, double now_ms) const
{
    const double t = (now_ms + latency_ms - last_update_ms) / 1000.0;
    // An axis that has not been updated within its timeout is standing still.
    const bool stale = timeout_ms > 0.0 && now_ms - last_update_ms > timeout_ms;
    const double v = stale ? 0.0 : velocity;
    const double a = stale ? 0.0 : acceleration;
    const double j = stale ? 0.0 : third_rate;
    switch (mode) {
    case 1: return value + v * t;
    case 2: return value + (a * t + v) * t;
    case 3: return value + j * t;
    default: return value;
    }
}

bool automation::is_enabled() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return enabled_;
}

void automation::set_enabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = enabled;
}

int automation::get_prediction_mode() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return prediction_mode_;
}

void automation::set_prediction_mode(int mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    prediction_mode_ = mode;
}

double automation::get_latency_ms() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return latency_ms_;
}

void automation::set_latency_ms(double latency_ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    latency_ms_ = latency_ms;
}

std::map<int32_t, automation_axis> automation::get_axes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return axes_;
}

void automation::set_axis(const automation_axis& axis)
{
    std::lock_guard<std::mutex> lock(mutex_);
    axes_[axis.id] = axis;
}

void automation::clear_axes()
{
    std::lock_guard<std::mutex> lock(mutex_);
    axes_.clear();
}

automation_frame automation::get_frame() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    automation_frame frame;
    frame.enabled = enabled_;
    frame.prediction_mode = prediction_mode_;
    frame.latency_ms = latency_ms_;
    if (enabled_)
        frame.axes = axes_;
    return frame;
}

} // namespace vesk::sg
