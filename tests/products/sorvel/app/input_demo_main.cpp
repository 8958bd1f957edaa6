// The application's window on real X input, for the input end-to-end test: the model, the controller with
// its start-up and one real sorvel_dialog (UI beside one output), with one entry (a button) raising the
// "Show Help Menu" command. It prints one line per event the controller hands to the model
// ("event <id> <int value>"), the lock mode when it changes ("lock <mode>"), the entry's place
// ("at entry x y w h") and "ready" once the window is up. It runs until a file named "stop" appears in its
// working folder, or the window is closed.
//
// With "--window-layer-dispatch" the window layer's own input handler is installed as well: the dialog must
// still hand each key and click to the UI once.

#include "products/sorvel/app/sorvel_controller.h"
#include "products/sorvel/app/sorvel_dialog.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/sorvel_data.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int free_port(int type)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    socklen_t length = sizeof(local);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    ::close(fd);
    return ntohs(local.sin_port);
}

class demo_views : public sorvel::views {
public:
    sorvel::sorvel_data record;
    sorvel::sorvel_data* local_data() override { return &record; }
};

bool stop_asked()
{
    return ::access("stop", F_OK) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool layer_dispatch = argc > 1 && std::strcmp(argv[1], "--window-layer-dispatch") == 0;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    sorvel::sorvel_model_settings settings;
    settings.cluster.host_name = "input-demo";
    settings.cluster.cluster_udp_port = free_port(SOCK_DGRAM);
    settings.cluster.tcp_port = free_port(SOCK_STREAM);
    settings.cluster.first_tcp_port = 0;
    settings.cluster.show_control_port = free_port(SOCK_STREAM);
    settings.cluster.hovrane_port = free_port(SOCK_DGRAM);
    settings.cluster.hovrane_reply_port = free_port(SOCK_DGRAM);
    settings.cluster.log_port = free_port(SOCK_DGRAM);
    settings.cluster.use_config_file = false;
    settings.remote_port = 0;
    settings.network_log_port = free_port(SOCK_DGRAM);
    settings.make_monitoring_diagrams = false;
    sorvel::sorvel_model model(settings);

    demo_views views;
    views.record.sorvel_type = sorvel::sorvel_type_display;
    views.record.auto_window_creation = false;
    views.record.ui_options.controller_resolution_x = 400;
    views.record.ui_options.controller_resolution_y = 300;
    views.record.ui_options.projector_resolution_x = 100;
    views.record.ui_options.projector_resolution_y = 80;
    views.record.add_output(true);

    sorvel::sorvel_controller controller;
    controller.attach_model(&model);
    controller.set_application(&views);
    views.set_controller(&controller);
    int32_t last_lock = 0;
    controller.set_event_tap(
        [](const vesk::vglui::event& value) { std::printf("event %d %d\n", value.id, value.i_value); });
    views.init(false);
    views.reset_dialogs(false);
    views.show_dialogs(true);
    views.set_fade(1.0);
    controller.init();

    vesk::vglui::vglui_interface* ui = vesk::vglui::vglui_interface::instance();
    if (layer_dispatch)
        ui->install_input_handler();
    auto* panel = new vesk::vglui::widget("Entries", 990001, true, true, false, {40, 60});
    auto* entry = new vesk::vglui::button("Show Help Menu", 130005501);
    entry->set_size({160, 40});
    panel->insert_item(entry);
    ui->insert_container(panel);
    panel->set_visible(true);

    sorvel::sorvel_dialog* dialog = views.get_dialog(0);
    if (dialog == nullptr) {
        std::printf("no window\n");
        return 1;
    }
    auto* windows = vesk::gl::gl_window_manager::instance();
    bool placed = false;
    while (!windows->quit_posted() && !stop_asked()) {
        windows->wait_messages(10);
        dialog->draw(sorvel::dialog_frame_state{});
        ui->process_pending_events();
        if (model.interface_lock_mode() != last_lock) {
            last_lock = model.interface_lock_mode();
            std::printf("lock %d\n", last_lock);
        }
        if (!placed) {
            const vesk::vglui::point at = ui->to_window(entry->global_position(), true);
            int left = 0, top = 0, width = 0, height = 0;
            dialog->get_position(left, top, width, height);
            std::printf("at entry %d %d %d %d\n", left + at.x, top + at.y, entry->size().x, entry->size().y);
            std::printf("ready\n");
            placed = true;
        }
    }
    controller.attach_model(nullptr);
    return 0;
}
