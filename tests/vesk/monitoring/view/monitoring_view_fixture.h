#pragma once

// Fixture of the monitoring view's tests: the real UI interface on the shared GL context with the skin
// loaded, a version 2 repository with its publication confined to this machine (unicast to 127.0.0.1 on
// the loopback adapter, free ports), a monitoring folder of its own, and the view built into an untitled
// top-level widget with the application's id. UI events reach the view as the application routes them.

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/gl/ui/vglui/vglui.h"
#include "vesk/monitoring/network/monitoring_settings.h"
#include "vesk/monitoring/network/profile_publication.h"
#include "vesk/monitoring/network/profiler_client.h"
#include "vesk/monitoring/network/profiler_server.h"
#include "vesk/monitoring/profile_json.h"
#include "vesk/monitoring/profile_signature.h"
#include "vesk/monitoring/profiler_recorder.h"
#include "vesk/monitoring/profiler_repository_v2.h"
#include "vesk/monitoring/view/profiler_view.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/socket_udp.h"
#include "vesk/timing/clock/clocks.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vesk::monitoring::view::test {

inline int free_udp_port()
{
    socket::socket_udp probe(1);
    probe.bind(0, "127.0.0.1");
    const int port = probe.get_local_port();
    probe.close();
    return port;
}

// A message as a server writes it, parsed as the client parses it.
inline std::shared_ptr<server_message> parse(const std::string& text)
{
    auto message = std::make_shared<server_message>();
    EXPECT_TRUE(profile_json::parse_message(text, *message)) << text;
    return message;
}

inline size_t count_log_entries(const std::string& text)
{
    size_t count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        count += entry.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class view_fixture : public ::vesk::test::gl_test {
protected:
    static constexpr int32_t base = 130003506;
    static constexpr int32_t surface_width = 1700;
    static constexpr int32_t surface_height = 1360;

    void SetUp() override
    {
        ::vesk::test::gl_test::SetUp();
        if (IsSkipped())
            return;
        saved_settings_ = monitoring_settings::instance()->get();
        monitoring_settings_values settings;
        for (const auto& adapter : socket::network_adapter_manager::instance()->get_adapters()) {
            if (adapter.address == "127.0.0.1")
                settings.local_address = adapter.network_id;
        }
        ASSERT_NE(settings.local_address, 0u);
        settings.server_send_port = free_udp_port();
        settings.client_send_port = free_udp_port();
        settings.multicast_address = "127.0.0.1";
        monitoring_settings::instance()->set(settings);
        directory_manager::instance()->set_directory(monitoring_directory, folder_.file("monitoring") + "/");

        ui_ = vglui::vglui_interface::instance();
        vglui::item_host::install(ui_);
        ui_->resize(surface_width, surface_height);
#ifdef VESK_SKIN_BUILD_DIR
        ui_->reload_skin(VESK_SKIN_BUILD_DIR);
#endif
        ui_->set_event_handler([this](const vglui::event& value) {
            delivered_.push_back(value);
            if (repository_)
                repository_->on_ui_event(value);
        });

        repository_ = std::make_shared<profiler_repository_v2>();
        publication_ = std::make_unique<profile_publication>(repository_);
        view_ =
            std::make_shared<profiler_view>(publication_->client(), publication_->server(), repository_->recorder());
        repository_->set_monitoring_view(view_);
        window_ = new vglui::widget("Profiler", base, true, false, false);
        window_->set_min_size(320, 240);
        window_->set_margin(0);
        ui_->add_container(window_);
        window_->set_alpha(1.0f);
        repository_->build_panel(*window_);
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;
        if (publication_)
            publication_->set_enabled(false);
        if (repository_)
            repository_->set_monitoring_view(nullptr);
        view_.reset();
        publication_.reset();
        repository_.reset();
        vglui::vglui_interface::destroy();
        vglui::item_host::install(nullptr);
        monitoring_settings::instance()->set(saved_settings_);
        ::vesk::test::gl_test::TearDown();
    }

    // The application's per-frame call, then the interface's own pass (events delivered, drawing).
    void frame()
    {
        repository_->update_panel();
        ui_->process_pending_events();
        repository_->update_panel();
    }

    // Draws the interface into an off-screen target of the surface's size; the pixel at interface (x, y).
    std::vector<uint8_t> draw_pixels()
    {
        ::vesk::test::gl_test_target target(surface_width, surface_height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui_->draw();
        return target.pixels();
    }
    static ::vesk::test::rgba8 pixel_at(const std::vector<uint8_t>& pixels, int32_t x, int32_t y)
    {
        const size_t at = (size_t(surface_height - 1 - y) * surface_width + size_t(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    void send(int offset, vglui::event value)
    {
        value.id = base + offset;
        EXPECT_TRUE(repository_->on_ui_event(value)) << offset;
    }
    void press(int offset)
    {
        vglui::event pressed(vglui::type_menu_button, base + offset);
        pressed.event_type = vglui::event_button_pressed;
        send(offset, pressed);
    }

    template <class T>
    T* find(int offset, int32_t type)
    {
        return dynamic_cast<T*>(ui_->get_item(base + offset, type));
    }
    vglui::list* rows()
    {
        return find<vglui::list>(hierarchy_panel::list_offset, vglui::type_list);
    }

    // The rows' texts with their levels ("name@level").
    std::vector<std::string> row_texts()
    {
        std::vector<std::string> texts;
        if (vglui::list* list = rows()) {
            for (vglui::list_item* row : list->row_items())
                texts.push_back(row->label() + "@" + std::to_string(row->level()));
        }
        return texts;
    }
    vglui::list_item* row_named(const std::string& name)
    {
        if (vglui::list* list = rows()) {
            for (vglui::list_item* row : list->row_items())
                if (row->label() == name)
                    return row;
        }
        return nullptr;
    }
    std::string cell_text(const std::string& row, int cell)
    {
        auto* label = dynamic_cast<vglui::label*>(hierarchy_panel::cell_of(row_named(row), cell));
        return label ? label->text() : "<no cell>";
    }

    // Waits (at most 20 s) while running frames on this thread; false when the condition never held.
    bool wait_for(const std::function<bool()>& condition)
    {
        return ::vesk::test::wait_until(condition, std::chrono::seconds(20), std::chrono::milliseconds(20),
                                        [this] { frame(); });
    }

    ::vesk::test::temp_dir folder_;
    monitoring_settings_values saved_settings_;
    vglui::vglui_interface* ui_ = nullptr;
    std::shared_ptr<profiler_repository_v2> repository_;
    std::unique_ptr<profile_publication> publication_;
    std::shared_ptr<profiler_view> view_;
    vglui::widget* window_ = nullptr;
    std::vector<vglui::event> delivered_;
};

} // namespace vesk::monitoring::view::test
