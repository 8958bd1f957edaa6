// The product model's construction and teardown with its real components: the cluster communication, the
// network log and the remote connection on the loopback, the project data, the media system, the diagrams.
#include "tests/products/sorvel/app/model_test_support.h"

#include "products/sorvel/project/data.h"
#include "products/sorvel/remote/remote_connexion.h"

#include "vesk/media/media_system.h"
#include "vesk/monitoring/view/monitoring_diagram.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/network_log_manager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using model_test::loopback_model_settings;

bool model_construction_can_connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

TEST(model_construction, builds_its_components_and_releases_them_in_order)
{
    model_test::private_environment keys;
    sorvel_model_settings settings = loopback_model_settings("Model-A");
    int remote_port = 0;
    int show_control_port = 0;
    {
        testing::internal::CaptureStdout();
        auto model = std::make_unique<sorvel_model>(settings);

        // The local server: the cluster's name in lower case, with its record; the log knows it too.
        EXPECT_EQ(model->local_server_name(), "model-a");
        ASSERT_NE(model->get_data().get_local_sorvel_data(), nullptr);
        EXPECT_EQ(vesk::log_manager::instance()->local_server(), "model-a");
        EXPECT_EQ(model->local_data().ui_options.canvas_mode, ui_options::canvas_full);
        EXPECT_EQ(model->get_current_project(), "default");

        // The network page's copy of the cluster's three ports.
        auto& cluster = model->get_network_communication();
        ASSERT_EQ(model->network_ports().size(), 1u);
        const std::array<int32_t, 3> ports = {cluster.get_tcp_port(), cluster.get_udp_port(),
                                              cluster.get_show_control_port()};
        EXPECT_EQ(model->network_ports()[0], ports);

        // The two diagrams, and the media system as the set-up leaves it.
        ASSERT_NE(model->gpu_diagram(), nullptr);
        ASSERT_NE(model->network_diagram(), nullptr);
        EXPECT_EQ(model->gpu_diagram()->name(), "GPU Monitoring");
        EXPECT_EQ(model->network_diagram()->name(), "Network Activity");
        vesk::media::media_system* media = model->get_media_system();
        EXPECT_EQ(media->get_library().get_current_playlist(), "All Playback Media");
        for (const char* filter : {"All Media", "All Playback Media", "Image", "Video", "Audio", "3D Object", "Plugin",
                                   "Used", "Unused", "Not converted", "Recently Added"})
            EXPECT_TRUE(media->get_library().has_playlist(filter)) << filter;
        const auto preferences = media->get_preferences();
        EXPECT_EQ(preferences.monitored_directory, (std::vector<uint32_t>{7, 9, 10, 16}));
        EXPECT_EQ(preferences.import_base_directory, 5u);
        EXPECT_EQ(preferences.tmp_directory, 11u);
        EXPECT_EQ(model->media_icons().size(), 8u);

        // Started: the cluster's thread and server, the network log, the remote connection's port.
        model->start_network(true);
        EXPECT_TRUE(cluster.is_started());
        EXPECT_TRUE(model->get_network_log()->is_running());
        ASSERT_TRUE(vesk::test::wait_until([&] { return cluster.get_show_control_listening_port() > 0; }));
        remote_port = model->get_remote_connexion()->listening_port();
        show_control_port = cluster.get_show_control_listening_port();
        ASSERT_GT(remote_port, 0);
        EXPECT_TRUE(model_construction_can_connect(remote_port));
        EXPECT_TRUE(model_construction_can_connect(show_control_port));

        model.reset();
        const std::string out = testing::internal::GetCapturedStdout();
        // The model's own timing ends before its members go (the project data prints its own line after).
        const size_t model_line = out.find("~sorvel_model() duration : ");
        const size_t data_line = out.find("~data() duration : ");
        ASSERT_NE(model_line, std::string::npos) << out;
        ASSERT_NE(data_line, std::string::npos) << out;
        EXPECT_LT(model_line, data_line);
    }
    // Everything was released: the ports refuse connections, and a new model takes the very same ports.
    EXPECT_FALSE(model_construction_can_connect(remote_port));
    EXPECT_FALSE(model_construction_can_connect(show_control_port));
    settings.remote_port = remote_port;
    settings.cluster.show_control_port = show_control_port;
    sorvel_model again(settings);
    again.start_network(true);
    EXPECT_EQ(again.get_remote_connexion()->listening_port(), remote_port);
    EXPECT_TRUE(vesk::test::wait_until(
        [&] { return again.get_network_communication().get_show_control_listening_port() == show_control_port; }));
}

TEST(model_construction, current_project_comes_from_the_key_store)
{
    struct row {
        const char* stored; // nullptr: no value
        const char* expected;
    };
    const row rows[] = {{nullptr, "default"}, {"show_a", "show_a"}};
    for (const row& r : rows) {
        model_test::private_environment keys;
        if (r.stored) {
            ASSERT_TRUE(vesk::system::registry_store::create_key(vesk::system::registry_root::local_machine,
                                                                 "Software\\Qel\\software\\sorvel"));
            ASSERT_TRUE(vesk::system::registry_store::write_string(vesk::system::registry_root::local_machine,
                                                                   "Software\\Qel\\software\\sorvel", "CurrentProject",
                                                                   r.stored));
        }
        sorvel_model_settings settings = loopback_model_settings();
        settings.make_monitoring_diagrams = false;
        sorvel_model model(settings);
        EXPECT_EQ(model.get_current_project(), r.expected);
    }
}

TEST(model_construction, configured_hosts_get_records_compared_exactly)
{
    // The host list is the cluster's (it keeps names in lower case, so the local name in capitals is this
    // server and gets no second record).
    model_test::private_environment keys;
    sorvel_model_settings settings = loopback_model_settings("media-01");
    settings.make_monitoring_diagrams = false;
    sorvel_model model(settings);
    auto& cluster = model.get_network_communication();
    cluster.add_host("peer-b");
    cluster.add_host("MEDIA-01");
    EXPECT_EQ(model.find_server_data("peer-b"), nullptr);
    // A load starts the servers again from the local record and the configured hosts.
    const std::string path = keys.dir().file("hosts.sdx");
    ASSERT_TRUE(model.save(path));
    ASSERT_TRUE(model.load(path));
    EXPECT_NE(model.find_server_data("peer-b"), nullptr);
    EXPECT_NE(model.find_server_data("media-01"), nullptr);
    EXPECT_EQ(model.get_data().servers().size(), 2u);
}

TEST(model_construction, a_forced_network_id_selects_the_adapter_and_wins_over_the_project)
{
    // The loopback record of the adapter table: the only one a test may select.
    vesk::socket::network_adapter loopback;
    for (const auto& adapter : vesk::socket::network_adapter_manager::instance()->get_adapters())
        if (adapter.address == "127.0.0.1")
            loopback = adapter;
    ASSERT_NE(loopback.network_id, 0u);

    model_test::private_environment keys;
    sorvel_model_settings settings = loopback_model_settings();
    settings.make_monitoring_diagrams = false;
    sorvel_model model(settings);
    model.set_forced_network_adapter(loopback.network_id);
    EXPECT_EQ(model.get_data().settings().local_network_id, loopback.network_id);
    EXPECT_EQ(model.get_network_communication().get_network_id(), loopback.network_id);

    // A project that names another network: after the load the forced one holds again.
    const std::string path = keys.dir().file("network.sdx");
    model.get_data().settings().local_network_id = 12345;
    ASSERT_TRUE(model.save(path));
    model.get_data().settings().local_network_id = 0;
    ASSERT_TRUE(model.load(path));
    EXPECT_EQ(model.get_data().settings().local_network_id, loopback.network_id);
}

TEST(model_construction, media_icons_come_from_the_skin_or_are_black)
{
    const auto lit_pixels = [](const sorvel_model::media_icon& icon) {
        size_t lit = 0;
        for (size_t i = 0; i + 2 < icon.rgb.size(); i += 3)
            lit += (icon.rgb[i] | icon.rgb[i + 1] | icon.rgb[i + 2]) != 0;
        return lit;
    };
    model_test::private_environment environment; // its skins folder holds no picture
    sorvel_model_settings settings = model_test::loopback_model_settings();
    settings.make_monitoring_diagrams = false;
    {
        sorvel_model model(settings);
        ASSERT_EQ(model.media_icons().size(), 8u);
        for (const auto& [type, icon] : model.media_icons()) {
            EXPECT_EQ(icon.width, 64) << type;
            EXPECT_EQ(icon.rgb.size(), 64u * 64u * 3u) << type;
            EXPECT_EQ(lit_pixels(icon), 0u) << type << ": a missing picture gives a black icon";
        }
    }
    // The project's own skin has every one of them.
    vesk::directory_manager::instance()->set_directory(vesk::skins_directory, std::string(VESK_SKIN_BUILD_DIR) + "/");
    sorvel_model model(settings);
    for (const auto& [type, icon] : model.media_icons())
        EXPECT_GT(lit_pixels(icon), 64u * 64u / 2) << type;
}

} // namespace
} // namespace sorvel
