#include "products/sorvel/app/show_wiring.h"

#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/data.h"

#include "vesk/core/log_stream.h"
#include "vesk/show/network_time_sync.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/show_ui_ids.h"
#include "vesk/socket/network_communication.h"

namespace sorvel {

namespace show_wiring_detail {
// The show's render parameter as the product sets it.
constexpr int32_t product_render_parameter = 7;
} // namespace show_wiring_detail

show_wiring::show_wiring(vesk::media::media_system& media, vesk::socket::network_communication& cluster, int sync_port,
                         uint32_t network_id)
    : show_(std::make_unique<vesk::show::show_interface>())
{
    show_->scene = nullptr; // (the scene graph arrives with its subsystem)
    show_->render_parameter = show_wiring_detail::product_render_parameter;
    show_->editing = true;
    show_->set_media_system(&media);
    show_->base_item_id = vesk::show::ui_ids::show_base_item_id;
    // Only hosts of the cluster directory take part in the show time's election.
    sync_ = std::make_unique<vesk::show::network_time_sync>(
        show_->data().show_clock, [&cluster](const std::string& address) { return cluster.is_trusted_peer(address); });
    sync_->set_sync_port(sync_port);
    sync_->set_sync_adapter(network_id);
    sync_->start();
}

show_wiring::~show_wiring()
{
    // The sync refers to the show's clock: it goes first.
    sync_.reset();
    show_.reset();
}

void show_wiring::new_project()
{
    show_->request_full_update();
}

void show_wiring::frame_start()
{
    show_->update_current_time();
}

void show_wiring::render_start()
{
    show_->process_media_task_notifications();
    show_->pre_check_pause_cue();
    show_->render_update_interfaces();
    show_->update_vglui_interface();
}

// --- The model's side -------------------------------------------------------------------------------------

void sorvel_model::setup_show()
{
    show_wiring_ =
        std::make_unique<show_wiring>(data_->get_media_system(), *network_communication_,
                                      network_communication_->get_udp_port(), network_communication_->get_network_id());
    cluster_hooks_.time_sync_port = [this](int32_t port) {
        if (show_wiring_)
            show_wiring_->time_sync().set_sync_port(port);
    };
}

vesk::show::show_interface* sorvel_model::get_show()
{
    return show_wiring_ ? &show_wiring_->show() : nullptr;
}

void sorvel_model::show_project_loaded()
{
    if (!show_wiring_)
        return;
    show_wiring_->time_sync().set_sync_adapter(data_->settings().local_network_id);
    show_wiring_->new_project();
}

void sorvel_model::render_show_start()
{
    if (show_wiring_)
        show_wiring_->render_start();
}

void sorvel_model::show_frame_start()
{
    if (show_wiring_)
        show_wiring_->frame_start();
}

bool sorvel_model::show_time_sync_receive()
{
    return show_wiring_ && show_wiring_->time_sync().udp_receive_sync();
}

bool sorvel_model::show_time_sync_send()
{
    return show_wiring_ && show_wiring_->time_sync().udp_send_sync();
}

bool sorvel_model::show_time_sync_is_master()
{
    return show_wiring_ && show_wiring_->time_sync().is_sync_master();
}

} // namespace sorvel
