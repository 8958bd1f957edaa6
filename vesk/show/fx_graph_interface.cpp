#include "vesk/show/fx_graph_interface.h"

namespace vesk::show {

void fx_graph_interface::show_graph(int32_t, bool)
{
    thin_call("show_graph");
}

void fx_graph_interface::refresh_panels()
{
    thin_call("refresh_panels");
}

void fx_graph_interface::update()
{
    thin_call("update");
}

bool fx_graph_interface::is_panel_visible() const
{
    return false;
}

} // namespace vesk::show
