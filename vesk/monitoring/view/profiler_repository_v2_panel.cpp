// The version 2 repository's panel operations: they join the repository with its monitoring view, which
// stands above the UI toolkit (the repository's own library stands far below it).

#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/monitoring/profiler_repository_v2.h"
#include "vesk/monitoring/view/profiler_view.h"

namespace vesk::monitoring {

void profiler_repository_v2::set_monitoring_view(std::shared_ptr<view::profiler_view> view)
{
    view_ = std::move(view);
}

void profiler_repository_v2::build_panel(vglui::container& panel)
{
    if (!view_) {
        log_error << log_module("monitoring")
                  << "profiler_repository_v2::build_panel - no monitoring view is attached; "
                  << "the \"Profiling\" window stays empty. Make the profile publication and its view at start-up."
                  << log_end();
        return;
    }
    panel_id_ = panel.id();
    view_->build(panel);
}

bool profiler_repository_v2::on_ui_event(const vglui::event& value)
{
    return view_ && view_->on_ui_event(value);
}

void profiler_repository_v2::update_panel()
{
    if (view_)
        view_->update();
}

} // namespace vesk::monitoring
