#pragma once

#include "vesk/core/noncopyable.h"
#include "vesk/threading/timer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::monitoring {

// A free-standing diagram of one value: a timer samples the value source once a second into a history of
// the last 100 samples; the diagram's window shows the history as a line over a grid, an axis and the
// readouts "Value :", "Mean :", "Min :" and "Max :". The application makes "GPU Monitoring" and "Network
// Activity" (make_gpu_diagram, make_network_activity_diagram) and rebuilds their windows once per frame.
//
// Threads: sample on the diagram's timer thread; create_window, update_window and draw on the UI thread.
// The mutex guards the history and the statistics; the value source is called without it.
class monitoring_diagram : private noncopyable {
public:
    static constexpr size_t history_length = 100;
    static constexpr int32_t sample_period_ms = 1000;
    static constexpr int32_t plot_size = 300;
    static constexpr int32_t gpu_window_id = 10003402;
    static constexpr int32_t network_window_id = 10003403;
    // How opaque the line is drawn (a factor of the item's alpha).
    static constexpr double default_alpha_factor = 0.5;

    // Starts sampling at once. The int argument is not used.
    monitoring_diagram(std::string name, std::function<double()> value_source, int unused = 0);
    ~monitoring_diagram();

    // Red, green, blue of the line and its alpha factor (0 or less: the default factor).
    void set_color(double red, double green, double blue, double alpha_factor);
    // Makes the diagram's window (visible, titled with the name) and hands it to the interface.
    void create_window(int32_t id);
    // Rebuilds the window after a sample, while the UI is shown and the window visible.
    void update_window();
    void draw(int32_t id, const std::string& string_id, int32_t x, int32_t y, int32_t width, int32_t height,
              float alpha);
    // One sample (the timer's tick).
    void sample();

    // Stops sampling (tests drive sample themselves).
    void stop_sampling() { timer_.stop_timer(); }

    const std::string& name() const { return name_; }
    int32_t window_id() const { return window_id_; }
    double range_minimum() const { return range_minimum_; }
    double range_maximum() const { return range_maximum_; }
    std::array<double, 4> color() const;
    std::vector<double> history() const;
    double mean() const;
    double minimum() const;
    double maximum() const;
    double newest() const;

    // The application's two diagrams: the highest GPU utilisation in the default green, and the adapter's
    // link utilisation in yellow, both at the default alpha factor.
    static std::unique_ptr<monitoring_diagram> make_gpu_diagram(std::function<double()> value_source);
    static std::unique_ptr<monitoring_diagram> make_network_activity_diagram(std::function<double()> value_source);

private:
    // The window id before create_window made the window.
    static constexpr int32_t no_window_id = -1000000000;

    std::string name_;
    int32_t window_id_ = no_window_id;
    bool dirty_ = true;
    double range_minimum_ = 0.0;
    double range_maximum_ = 100.0;
    unsigned grid_divisions_ = 10;
    int axis_divisions_ = 2;
    double red_ = 0.0;
    double green_ = 1.0;
    double blue_ = 0.0;
    double alpha_factor_ = default_alpha_factor;
    std::vector<double> history_ = std::vector<double>(history_length, 0.0);
    double mean_ = 0.0;
    double minimum_ = 100.0;
    double maximum_ = 0.0;
    unsigned index_ = 0;
    bool has_samples_ = false;
    mutable std::mutex mutex_;
    std::function<double()> value_source_;
    timer timer_{sample_period_ms};
};

} // namespace vesk::monitoring
