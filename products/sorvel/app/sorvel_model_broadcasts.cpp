// The state messages the model sends to the other servers of the cluster, and the project snapshots it pushes
// on the undo manager. Every message is one text handed to the cluster communication whole: its kind in
// decimal, a separator, the payload; a compressible payload goes as kind 15 while the configuration's zlib
// flag is on.
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/data.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/undo_action.h"
#include "vesk/core/xml_stream.h"
#include "vesk/system/compression.h"

#include <sstream>

namespace sorvel {

namespace sorvel_model_broadcasts_detail {

constexpr const char* module = "sorvel.broadcasts";

enum message_kind : int32_t {
    kind_project = 0,
    kind_event = 1,
    kind_show = 9,
    kind_mouse = 12,
    kind_compressed = 15,
    kind_undo_action = 16,
    kind_io_manager = 17,
    kind_sequence = 18,
};

} // namespace sorvel_model_broadcasts_detail

namespace smb = sorvel_model_broadcasts_detail;

bool sorvel_model::compose_compressible(int32_t kind, const std::string& payload, bool compress, std::string& out,
                                        int& zlib_result, const compressor& compress_with)
{
    zlib_result = 0;
    if (!compress) {
        out = std::to_string(kind) + " " + payload;
        return true;
    }
    std::string bytes;
    if (compress_with) {
        zlib_result = compress_with(payload, bytes);
    } else {
        std::istringstream in(payload);
        zlib_result = vesk::system::zlib_utils::compress(in, bytes, 1, nullptr, 16384);
    }
    if (zlib_result != 0)
        return false;
    out = std::to_string(smb::kind_compressed) + " " + std::to_string(kind) + " " + std::to_string(bytes.size()) + " " +
          bytes;
    return true;
}

void sorvel_model::send_to_cluster(const std::string& text)
{
    if (!network_communication_)
        return;
    network_communication_->send(text);
    ++broadcast_count_;
}

void sorvel_model::send_compressible(int32_t kind, const std::string& payload, const char* what)
{
    std::string text;
    int result = 0;
    if (!compose_compressible(kind, payload, vesk::config_singleton::instance()->get_zlib(), text, result,
                              compressor_)) {
        ++failed_compression_count_;
        vesk::log_error << vesk::log_module(smb::module) << "The " << what
                        << " could not be compressed for the other servers (zlib " << result
                        << "); nothing was sent. Switch the \"zlib\" option off to send it uncompressed."
                        << vesk::log_end();
        return;
    }
    send_to_cluster(text);
}

void sorvel_model::broadcast_event(const vesk::vglui::event& value)
{
    send_to_cluster(std::to_string(smb::kind_event) + "\n" + vesk::vglui::to_text(value));
}

void sorvel_model::broadcast_project()
{
    std::ostringstream text;
    data_->save(text);
    send_compressible(smb::kind_project, text.str(), "project");
}

uint64_t sorvel_model::broadcast_now_ms() const
{
    return broadcast_clock_ ? broadcast_clock_() : now_ms();
}

void sorvel_model::broadcast_show()
{
    const uint64_t now = broadcast_now_ms();
    show_change_pending_ = true;
    if (!show_clock_started_) {
        // The first change of the process only starts the clock; its send follows once the interval passed.
        show_clock_started_ = true;
        last_show_send_ms_ = now;
        return;
    }
    if (now - last_show_send_ms_ > show_broadcast_interval_ms)
        send_show_now();
}

void sorvel_model::update_broadcasts()
{
    // The trailing send: the last change within an interval reaches the other servers once it has passed.
    if (show_change_pending_ && broadcast_now_ms() - last_show_send_ms_ > show_broadcast_interval_ms)
        send_show_now();
}

void sorvel_model::send_show_now()
{
    show_change_pending_ = false;
    last_show_send_ms_ = broadcast_now_ms();
    if (!broadcast_writers_.show) {
        VESK_LOG_ONCE(vesk::log_level::info, smb::module,
                      "The show is not sent to the other servers: this version has no show yet (said once).");
        return;
    }
    std::ostringstream text;
    text << smb::kind_show << " ";
    broadcast_writers_.show(text);
    text << "\n";
    send_to_cluster(text.str());
}

void sorvel_model::broadcast_sequence(int32_t index)
{
    if (!broadcast_writers_.sequence)
        return;
    std::string sequence_id;
    std::ostringstream sequence;
    if (!broadcast_writers_.sequence(index, sequence_id, sequence))
        return;
    send_compressible(smb::kind_sequence, "<sequence_id> " + sequence_id + " </sequence_id>\n" + sequence.str(),
                      "sequence");
}

void sorvel_model::broadcast_io_manager()
{
    if (!broadcast_writers_.io_manager) {
        VESK_LOG_ONCE(vesk::log_level::info, smb::module,
                      "The I/O manager's configuration is not sent to the other servers: this version has no I/O "
                      "manager yet (said once).");
        return;
    }
    std::ostringstream text;
    broadcast_writers_.io_manager(text);
    send_compressible(smb::kind_io_manager, text.str(), "I/O manager configuration");
}

void sorvel_model::broadcast_undo_action(const vesk::undo_action& action)
{
    const vesk::xml_stream::ptr tree = vesk::undo_manager::instance()->action_to_xml(action);
    if (!tree)
        return;
    send_compressible(smb::kind_undo_action, tree->to_string(), "undo action");
}

void sorvel_model::broadcast_mouse(const std::string& mouse_record)
{
    send_to_cluster(std::to_string(smb::kind_mouse) + "\n" + mouse_record);
}

std::unique_ptr<vesk::undo_action> sorvel_model::snapshot_project_for_undo()
{
    if (!records_undo_ || !vesk::undo_manager::instance()->is_enable_)
        return nullptr;
    std::ostringstream text;
    text << "<save_data>\n";
    data_->save(text);
    text << "\n<_io_mappings>\n";
    if (broadcast_writers_.mappings)
        broadcast_writers_.mappings(text);
    text << "\n</_io_mappings>\n";
    text << "\n</save_data>\n";
    auto action = std::make_unique<vesk::undo_action>(this, "save_data");
    std::istringstream in(text.str());
    action->set_undo_data(vesk::xml_stream::create(in, false));
    return action;
}

std::unique_ptr<vesk::undo_action> sorvel_model::snapshot_servers_for_undo()
{
    if (!records_undo_ || !vesk::undo_manager::instance()->is_enable_)
        return nullptr;
    std::ostringstream text;
    text << "<save_sorvel_data>\n";
    data_->write_server_map(text);
    text << "\n</save_sorvel_data>\n";
    auto action = std::make_unique<vesk::undo_action>(this, "save_sorvel_data");
    std::istringstream in(text.str());
    action->set_undo_data(vesk::xml_stream::create(in, false));
    return action;
}

} // namespace sorvel
