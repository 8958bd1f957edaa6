#include "tests/support/test_support.h"
#include "tests/vesk/monitoring/monitoring_test_support.h"
#include "vesk/core/directory_manager.h"
#include "vesk/monitoring/network/monitoring_settings.h"
#include "vesk/socket/network_adapter_manager.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::monitoring {
namespace {

// A machine with one Ethernet adapter, for the adapter check; the settings are restored afterwards.
class settings_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = monitoring_settings::instance()->get();
        socket::network_adapter_manager::set_adapter_reader([](std::vector<socket::network_adapter>& out) {
            out.emplace_back("Test Ethernet", "eth9", "0:1b:21:a:3c:ff\n", "10.20.30.40", "255.255.0.0", 7);
            return true;
        });
        socket::network_adapter_manager::instance()->refresh();
        for (const auto& adapter : socket::network_adapter_manager::instance()->get_adapters()) {
            if (adapter.address == "127.0.0.1")
                loopback_id = adapter.network_id;
            if (adapter.address == "10.20.30.40")
                ethernet_id = adapter.network_id;
        }
        ASSERT_NE(loopback_id, 0u);
        ASSERT_NE(ethernet_id, 0u);
    }
    void TearDown() override
    {
        monitoring_settings::instance()->set(saved);
        socket::network_adapter_manager::set_adapter_reader(nullptr);
        socket::network_adapter_manager::instance()->refresh();
    }

    monitoring_settings_values saved;
    uint32_t loopback_id = 0;
    uint32_t ethernet_id = 0;
};

TEST_F(settings_test, the_writer_gives_twelve_lines_that_read_back)
{
    auto* settings = monitoring_settings::instance();
    settings->set({5001, 5002, "239.1.2.3", loopback_id});
    std::ostringstream out;
    out << *settings;
    EXPECT_EQ(out.str(),
              "<client_send_port>\n5002\n</client_send_port>\n<server_send_port>\n5001\n</server_send_port>\n"
              "<multicast_address>\n239.1.2.3\n</multicast_address>\n<local_address>\n" +
                  std::to_string(loopback_id) + "\n</local_address>\n");
    settings->set(monitoring_settings_values());
    std::istringstream in(out.str() + "\n</monitoring>\n<next_section>");
    in >> *settings;
    const auto values = settings->get();
    EXPECT_EQ(values.server_send_port, 5001);
    EXPECT_EQ(values.client_send_port, 5002);
    EXPECT_EQ(values.multicast_address, "239.1.2.3");
    EXPECT_EQ(values.local_address, loopback_id); // an existing adapter is kept
    std::string next;
    in >> next;
    EXPECT_EQ(next, "<next_section>");
}

TEST_F(settings_test, tags_in_any_order_with_other_tokens_and_the_adapter_check)
{
    auto* settings = monitoring_settings::instance();
    settings->set(monitoring_settings_values());
    std::istringstream in("<local_address> 0 </local_address> <unknown> 3 </unknown>\n<server_send_port> 6000 "
                          "</server_send_port> </monitoring>");
    settings->read(in);
    const auto values = settings->get();
    EXPECT_EQ(values.server_send_port, 6000);
    EXPECT_EQ(values.client_send_port, 47625);
    EXPECT_EQ(values.multicast_address, "236.10.10.19");
    EXPECT_EQ(values.local_address, ethernet_id); // 0: the first adapter that is not the loopback
}

TEST_F(settings_test, text_without_the_closing_tag_is_reported_once_and_keeps_what_was_read)
{
    auto* settings = monitoring_settings::instance();
    settings->set(monitoring_settings_values());
    const size_t reports = test::count_log_entries("token == ::std::string( PROP_END_MONITORING )");
    std::istringstream in("<client_send_port> 7000 </client_send_port> <server_send_port> seven </server_send_port>"
                          " </monitoring>");
    settings->read(in);
    EXPECT_EQ(test::count_log_entries("token == ::std::string( PROP_END_MONITORING )"), reports + 1);
    EXPECT_EQ(settings->get().client_send_port, 7000);
    EXPECT_EQ(settings->get().server_send_port, 47624);
}

TEST_F(settings_test, the_settings_file_is_saved_and_loaded)
{
    test::temp_dir project;
    const std::string saved_folder = directory_manager::instance()->get_directory(monitoring_directory);
    directory_manager::instance()->set_directory(monitoring_directory, project.file("monitoring") + "/");
    const std::string path = monitoring_settings::default_file_path();
    EXPECT_EQ(path, project.file("monitoring") + "/default_project.pm");

    auto* settings = monitoring_settings::instance();
    settings->set({5101, 5102, "127.0.0.1", loopback_id});
    ASSERT_TRUE(settings->save_file(path));
    EXPECT_EQ(test::read_file(path).substr(0, 13), "<monitoring>\n");
    EXPECT_EQ(test::read_file(path).substr(test::read_file(path).size() - 16), "\n\n</monitoring>\n");
    settings->set({5201, 5202, "127.0.0.1", loopback_id});
    ASSERT_TRUE(settings->save_file(path)); // a save replaces the file
    settings->set(monitoring_settings_values());
    ASSERT_TRUE(settings->load_file(path));
    EXPECT_EQ(settings->get().server_send_port, 5201);
    EXPECT_EQ(settings->get().client_send_port, 5202);
    EXPECT_EQ(settings->get().multicast_address, "127.0.0.1");
    EXPECT_FALSE(settings->load_file(project.file("none.pm")));
    directory_manager::instance()->set_directory(monitoring_directory, saved_folder);
}

TEST(monitoring_settings_group, only_class_d_addresses_are_groups)
{
    EXPECT_TRUE(is_multicast_group("236.10.10.19"));
    EXPECT_TRUE(is_multicast_group("224.0.0.1"));
    EXPECT_TRUE(is_multicast_group("239.255.255.255"));
    EXPECT_FALSE(is_multicast_group("127.0.0.1"));
    EXPECT_FALSE(is_multicast_group("240.0.0.1"));
    EXPECT_FALSE(is_multicast_group("not an address"));
}

} // namespace
} // namespace vesk::monitoring
