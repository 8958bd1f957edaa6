#include "products/sorvel/app/show_wiring.h"

#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/data.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/item.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/show/network_time_sync.h"
#include "vesk/show/sequence_proxy.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/show_ui_ids.h"
#include "vesk/show/show_undo_actions.h"
#include "vesk/show/still_picture_player.h"
#include "vesk/show/sub_sequence_proxy.h"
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
    show_->ui_item_shown = [](int32_t item_id, int32_t type) {
        if (!vesk::vglui::vglui_interface::exists())
            return false;
        const vesk::vglui::item* found = vesk::vglui::vglui_interface::instance()->get_item(item_id, type);
        return found != nullptr && found->visible();
    };
    // Constructed, the recorder hooks itself into the show's edits; it goes before the show.
    undo_ = std::make_unique<vesk::show::show_edit_undo>(show_->data().sequences);
    // Only hosts of the cluster directory take part in the show time's election.
    sync_ = std::make_unique<vesk::show::network_time_sync>(
        show_->data().show_clock, [&cluster](const std::string& address) { return cluster.is_trusted_peer(address); });
    sync_->set_sync_port(sync_port);
    sync_->set_sync_adapter(network_id);
    sync_->start();
}

show_wiring::~show_wiring()
{
    // The sync refers to the show's clock and the undo recorder to its sequences: they go first.
    sync_.reset();
    undo_.reset();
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

void show_wiring::render(bool low_res)
{
    show_->render(low_res);
    show_->update_vglui_interface();
}

bool show_wiring::picture_changing()
{
    vesk::show::show_data& data = show_->data();
    if (data.show_clock.get_speed() != 0.0)
        return true;
    vesk::show::sequence_interface& sequences = data.sequences;
    // (Read without ending a finished fade: that belongs to the render.)
    for (vesk::show::sub_sequence* outgoing : sequences.cross_fade_snapshot.sub_sequences)
        if (static_cast<vesk::show::sub_sequence_proxy*>(outgoing)->cross_fading)
            return true;
    const vesk::show::sequence* current = sequences.get_current_sequence();
    if (current == nullptr)
        return false;
    for (vesk::show::sub_sequence* screen : current->sub_sequences)
        if (screen->own_clock && screen->clock.get_speed() != 0.0)
            return true;
    return false;
}

// --- The model's side -------------------------------------------------------------------------------------

void sorvel_model::setup_show()
{
    // Media clips play still pictures until the media decoding installs its players through the same hook;
    // installed before the show makes its first layer.
    vesk::show::install_still_picture_player();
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

void sorvel_model::render_show(bool low_res)
{
    if (show_wiring_)
        show_wiring_->render(low_res);
}

bool sorvel_model::show_picture_changing()
{
    return show_wiring_ && show_wiring_->picture_changing();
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
