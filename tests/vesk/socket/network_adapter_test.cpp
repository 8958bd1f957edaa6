#include "socket_test_support.h"

#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/socket_layer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>

#include <thread>

namespace vesk::socket {
namespace {

using namespace vesk::socket::test;

// Every test leaves the manager reading the real system again.
class network_adapter_manager_test : public testing::Test {
protected:
    void TearDown() override
    {
        network_adapter_manager::set_adapter_reader(nullptr);
        network_adapter_manager::instance()->refresh();
    }

    static void use_table(std::vector<network_adapter> table, bool readable = true)
    {
        network_adapter_manager::instance(); // made (and filled from the system) before the table is swapped
        network_adapter_manager::set_adapter_reader([table, readable](std::vector<network_adapter>& out) {
            out = table;
            return readable;
        });
        network_adapter_manager::instance()->refresh();
    }
};

TEST(network_adapter, derived_fields)
{
    const unsigned char hardware[6] = {0x00, 0x1b, 0x21, 0x0a, 0x3c, 0xff};
    const network_adapter record("Intel Ethernet", "eth3", network_adapter::mac_text(hardware, 6), "192.168.1.17",
                                 "255.255.255.0", 7);
    EXPECT_EQ(record.mac, "0:1b:21:a:3c:ff\n");
    EXPECT_EQ(record.broadcast, "192.168.1.255");
    EXPECT_EQ(record.network_id, ip_to_uint("192.168.1.0"));
    EXPECT_EQ(record.host_number, 17);
    EXPECT_EQ(record.index, 7);

    const network_adapter loopback = network_adapter::from_texts("127.0.0.1", "255.255.255.255", "localhost", "");
    EXPECT_EQ(loopback.description, "localhost");
    EXPECT_EQ(loopback.adapter_name, "");
    EXPECT_EQ(loopback.network_id, 2130706433u);
    EXPECT_EQ(loopback.host_number, 1);
    EXPECT_EQ(loopback.index, -1);
    EXPECT_EQ(network_adapter::broadcast_address("10.0.5.17", "255.255.0.0"), "10.0.255.255");

    const network_adapter empty;
    EXPECT_EQ(empty.network_id, 0u);
    EXPECT_EQ(empty.host_number, -1);
}

TEST_F(network_adapter_manager_test, an_unreadable_table_gives_only_loopback)
{
    const int64_t since = next_log_id();
    use_table({}, false);
    auto* manager = network_adapter_manager::instance();
    ASSERT_EQ(manager->get_adapter_count(), 1);
    network_adapter chosen;
    ASSERT_TRUE(manager->get_default_adapter(chosen));
    EXPECT_EQ(chosen.description, "localhost");
    EXPECT_EQ(chosen.network_id, 2130706433u);
    EXPECT_EQ(count_log("Socket::Adapters Error - GetAdaptersInfo() Failed", since), 1);
    EXPECT_FALSE(manager->get_first_non_loopback(chosen));
}

TEST_F(network_adapter_manager_test, many_interfaces_are_all_listed)
{
    std::vector<network_adapter> table;
    for (int i = 0; i < 64; ++i)
        table.emplace_back("port " + std::to_string(i), "eth" + std::to_string(i), "",
                           "10.20." + std::to_string(i) + ".5", "255.255.255.0", i + 2);
    use_table(table);
    auto* manager = network_adapter_manager::instance();
    EXPECT_EQ(manager->get_adapter_count(), 65); // and the loopback record at the end
    network_adapter found;
    ASSERT_TRUE(manager->find_adapter(ip_to_uint("10.20.63.0"), found));
    EXPECT_EQ(found.adapter_name, "eth63");
    EXPECT_FALSE(manager->find_adapter(0, found));
    ASSERT_TRUE(manager->get_adapter(64, found));
    EXPECT_EQ(found.address, "127.0.0.1");
    EXPECT_FALSE(manager->get_adapter(65, found));
    EXPECT_FALSE(manager->get_adapter(-1, found));
    EXPECT_EQ(manager->get_broadcast_for_address("10.20.7.5"), "10.20.7.255");
    EXPECT_EQ(manager->get_broadcast_for_address("10.20.7.6"), "");
}

TEST_F(network_adapter_manager_test, the_default_skips_unplugged_and_loopback_addresses)
{
    use_table({network_adapter("unplugged", "eth0", "", "0.0.0.0", "0.0.0.0", 2),
               network_adapter("stage", "eth1", "", "10.0.5.17", "255.255.255.0", 3)});
    auto* manager = network_adapter_manager::instance();
    network_adapter chosen;
    ASSERT_TRUE(manager->get_default_adapter(chosen));
    EXPECT_EQ(chosen.address, "10.0.5.17");
    EXPECT_EQ(manager->get_adapter_count(), 3);

    use_table({network_adapter("unplugged", "eth0", "", "0.0.0.0", "0.0.0.0", 2)});
    ASSERT_TRUE(manager->get_default_adapter(chosen));
    EXPECT_EQ(chosen.address, "127.0.0.1");
    ASSERT_TRUE(manager->get_first_non_loopback(chosen));
    EXPECT_EQ(chosen.address, "0.0.0.0");
}

TEST_F(network_adapter_manager_test, fills_a_list_only_when_its_size_differs)
{
    struct list : adapter_list_target {
        std::vector<std::pair<std::string, uint32_t>> entries;
        int entry_count() const override { return static_cast<int>(entries.size()); }
        void clear_entries() override { entries.clear(); }
        void add_entry(const std::string& text, uint32_t value) override { entries.emplace_back(text, value); }
    } combo;
    use_table({network_adapter("stage", "eth1", "", "10.0.5.17", "255.255.255.0", 3)});
    auto* manager = network_adapter_manager::instance();
    manager->fill_adapter_list(combo);
    ASSERT_EQ(combo.entries.size(), 2u);
    EXPECT_EQ(combo.entries[0].first, "10.0.5.17 - stage");
    EXPECT_EQ(combo.entries[0].second, ip_to_uint("10.0.5.0"));
    EXPECT_EQ(combo.entries[1].first, "127.0.0.1 - localhost");

    use_table({network_adapter("other", "eth2", "", "10.9.9.9", "255.0.0.0", 4)});
    manager->fill_adapter_list(combo); // same count: left as it is
    EXPECT_EQ(combo.entries[0].first, "10.0.5.17 - stage");
}

TEST(network_adapters_system, the_real_table_is_read_whole)
{
    std::vector<network_adapter> found;
    ASSERT_TRUE(read_system_adapters(found));
    for (const network_adapter& adapter : found) {
        EXPECT_NE(adapter.address, "127.0.0.1"); // loopback comes from the manager's own record
        EXPECT_FALSE(adapter.adapter_name.empty());
        EXPECT_GT(adapter.index, 0);
    }
}

// In a network namespace of its own with 40 interfaces (veth pairs, which never leave the namespace),
// every address is listed: no table of fixed size cuts the list short.
TEST(network_adapters_system, a_namespace_with_many_interfaces_is_listed_whole)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("ip", "iproute2"));
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a network namespace";
    const std::string name = "vesk_adapters_" + std::to_string(::getpid());
    if (vesk::test::run_command("ip netns add " + name + " 2>/dev/null") != 0)
        GTEST_SKIP() << "network namespaces are not available here";
    std::string script;
    for (int i = 0; i < 20; ++i) {
        const std::string a = "va" + std::to_string(i), b = "vb" + std::to_string(i);
        script += "ip -n " + name + " link add " + a + " type veth peer name " + b + " && ";
        script += "ip -n " + name + " addr add 10.77." + std::to_string(i) + ".1/24 dev " + a + " && ";
        script += "ip -n " + name + " addr add 10.78." + std::to_string(i) + ".1/24 dev " + b + " && ";
    }
    script += "true";
    const bool made = vesk::test::run_command(script + " 2>/dev/null") == 0;

    std::vector<network_adapter> found;
    bool read = false;
    if (made) {
        // setns changes only the calling thread's namespace: a thread of its own reads the table there.
        std::thread reader([&] {
            const int fd = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0)
                read = read_system_adapters(found);
            if (fd >= 0)
                ::close(fd);
        });
        reader.join();
    }
    vesk::test::run_command("ip netns delete " + name + " 2>/dev/null");
    if (!made || !read)
        GTEST_SKIP() << "could not make interfaces in a namespace here";
    EXPECT_EQ(found.size(), 40u);
    for (const network_adapter& adapter : found)
        EXPECT_NE(adapter.mac, "");
}

} // namespace
} // namespace vesk::socket
