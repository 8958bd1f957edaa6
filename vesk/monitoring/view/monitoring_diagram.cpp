#include "vesk/monitoring/view/monitoring_diagram.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/custom_item.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/monitoring/view/plot_panel.h"

#include <algorithm>
#include <sstream>

namespace vesk::monitoring {

namespace monitoring_diagram_detail {

std::string readout_text(double value)
{
    std::ostringstream text;
    text.precision(6);
    text << value;
    return text.str();
}

std::string axis_text(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace monitoring_diagram_detail

monitoring_diagram::monitoring_diagram(std::string name, std::function<double()> value_source, int)
    : name_(std::move(name)), value_source_(std::move(value_source))
{
    timer_.set_callback([this]() { sample(); });
    timer_.start_timer();
}

monitoring_diagram::~monitoring_diagram()
{
    timer_.stop_timer();
    // The window's plot item draws through this diagram: its content goes with it.
    if (window_id_ != no_window_id && vglui::vglui_interface::exists()) {
        if (auto* window = dynamic_cast<vglui::container*>(
                vglui::vglui_interface::instance()->get_item(window_id_, vglui::type_widget)))
            window->clear_items(true);
    }
}

void monitoring_diagram::set_color(double red, double green, double blue, double alpha_factor)
{
    std::lock_guard<std::mutex> lock(mutex_);
    red_ = red;
    green_ = green;
    blue_ = blue;
    // A factor of 0 (or less) leaves the line invisible under the interface's blending: nobody wants a
    // diagram without its line, so such a factor takes the default.
    alpha_factor_ = alpha_factor > 0.0 ? alpha_factor : default_alpha_factor;
}

void monitoring_diagram::sample()
{
    // The source runs outside the mutex (it is the program's callback); it is set once, at construction.
    const double value = value_source_ ? value_source_() : 0.0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!value_source_) {
        // Without a source there is nothing to sample; saying so once is enough.
        if (has_samples_ || dirty_) {
            log_error << log_module("monitoring") << "monitoring_diagram::sample - the diagram \"" << name_
                      << "\" has no value source; it shows nothing until the program sets one." << log_end();
        }
        has_samples_ = false;
        dirty_ = false;
        return;
    }
    index_ = unsigned((index_ + 1) % history_.size());
    const double smoothing = has_samples_ ? 0.9 : 0.0;
    history_[index_] = value;
    mean_ = (1.0 - smoothing) * value + smoothing * mean_;
    minimum_ = std::min(minimum_, value);
    maximum_ = std::max(maximum_, value);
    has_samples_ = true;
    dirty_ = true;
}

void monitoring_diagram::create_window(int32_t id)
{
    window_id_ = id;
    auto* window = new vglui::widget(name_, id, true, true, false);
    window->set_layout(vglui::layout_horizontal);
    vglui::vglui_interface::instance()->insert_container(window);
}

void monitoring_diagram::update_window()
{
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    if (!ui->is_shown())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!dirty_)
            return;
        dirty_ = false;
    }
    auto* window = dynamic_cast<vglui::container*>(ui->get_item(window_id_, vglui::type_widget));
    if (!window || !window->visible())
        return;
    window->clear_items(true);

    auto* axis = new vglui::widget("", vglui::invalid_id, true, false, true);
    axis->set_size(64, plot_size + 16);
    const int divisions = axis_divisions_ <= 0 ? 1 : axis_divisions_;
    for (int n = divisions; n >= 0; --n) {
        const double value = double(divisions - n) * (range_maximum_ - range_minimum_) / divisions + range_minimum_;
        auto* mark = new vglui::label(monitoring_diagram_detail::axis_text(value), vglui::invalid_id);
        mark->set_text(monitoring_diagram_detail::axis_text(value));
        int32_t y = n * plot_size / divisions;
        if (n == divisions)
            y -= mark->height();
        else if (n > 0)
            y -= mark->height() / 2;
        mark->set_position(0, y);
        axis->insert_item(mark);
    }
    window->insert_item(axis);

    auto* plot_holder = new vglui::widget("", vglui::invalid_id, true, false, true);
    auto* plot = new vglui::custom_item("", vglui::invalid_id);
    plot->set_size(plot_size, plot_size);
    plot->set_draw_callback(std::bind(&monitoring_diagram::draw, std::ref(*this), std::placeholders::_1,
                                      std::placeholders::_2, std::placeholders::_3, std::placeholders::_4,
                                      std::placeholders::_5, std::placeholders::_6, std::placeholders::_7));
    plot_holder->insert_item(plot);
    window->insert_item(plot_holder);

    auto* readouts = new vglui::widget("", vglui::invalid_id, true, false, true);
    readouts->set_min_size(120, 0);
    readouts->set_margin(0);
    std::vector<std::pair<std::string, double>> values;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values = {{"Value :", history_[index_]}, {"Mean :", mean_}, {"Min :", minimum_}, {"Max :", maximum_}};
    }
    for (const auto& [caption, value] : values) {
        auto* row = new vglui::widget("", vglui::invalid_id, true, false, true);
        row->set_min_size(120, 0);
        row->set_layout(vglui::layout_horizontal);
        auto* name = new vglui::label(caption, vglui::invalid_id);
        name->set_text(caption);
        name->set_position_policy(vglui::policy_middle_left);
        auto* shown = new vglui::label(monitoring_diagram_detail::readout_text(value), vglui::invalid_id);
        shown->set_text(monitoring_diagram_detail::readout_text(value));
        shown->set_position_policy(vglui::policy_middle_right);
        row->insert_item(name);
        row->insert_item(shown);
        readouts->insert_item(row);
    }
    window->insert_item(readouts);
}

void monitoring_diagram::draw(int32_t, const std::string&, int32_t x, int32_t y, int32_t width, int32_t height,
                              float alpha)
{
    view::plot_drawing::draw_background(x, y, width, height, grid_divisions_, alpha);
    std::lock_guard<std::mutex> lock(mutex_);
    vglui::item_host::current().set_color({red_, green_, blue_, alpha_factor_}, 4, alpha, 1.0f);
    view::plot_drawing::draw_history(history_, index_, range_minimum_, range_maximum_, x, y, width, height);
}

std::array<double, 4> monitoring_diagram::color() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {red_, green_, blue_, alpha_factor_};
}

std::vector<double> monitoring_diagram::history() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return history_;
}

double monitoring_diagram::mean() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return mean_;
}

double monitoring_diagram::minimum() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return minimum_;
}

double monitoring_diagram::maximum() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return maximum_;
}

double monitoring_diagram::newest() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return history_[index_];
}

std::unique_ptr<monitoring_diagram> monitoring_diagram::make_gpu_diagram(std::function<double()> value_source)
{
    return std::make_unique<monitoring_diagram>("GPU Monitoring", std::move(value_source));
}

std::unique_ptr<monitoring_diagram>
monitoring_diagram::make_network_activity_diagram(std::function<double()> value_source)
{
    auto diagram = std::make_unique<monitoring_diagram>("Network Activity", std::move(value_source));
    // A factor of 0 would leave the yellow line fully transparent.
    diagram->set_color(1.0, 1.0, 0.0, default_alpha_factor);
    return diagram;
}

} // namespace vesk::monitoring
