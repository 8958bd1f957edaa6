#include "tests/support/test_support.h"
#include "tests/vesk/monitoring/monitoring_test_support.h"
#include "vesk/core/log_stream.h"
#include "vesk/monitoring/network/monitoring_settings.h"
#include "vesk/monitoring/network/profile_publication.h"
#include "vesk/monitoring/network/profile_publication_clock.h"
#include "vesk/monitoring/network/profiler_client.h"
#include "vesk/monitoring/network/profiler_server.h"
#include "vesk/monitoring/profile_json.h"
#include "vesk/monitoring/profile_signature.h"
#include "vesk/monitoring/profiler_repository_v2.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/socket_udp.h"
#include "vesk/timing/clock/clocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vesk::monitoring {
namespace {

// A port nobody on this machine uses at the moment.
int free_udp_port()
{
    socket::socket_udp probe(1);
    probe.bind(0, "127.0.0.1");
    const int port = probe.get_local_port();
    probe.close();
    return port;
}

// Waits (at most 20 s, polling every 10 ms) until the condition holds; false when it never did.
bool wait_for(const std::function<bool()>& condition)
{
    return ::vesk::test::wait_until(condition, std::chrono::seconds(20), std::chrono::milliseconds(10));
}

// The publication confined to this machine: unicast to 127.0.0.1 on the loopback adapter, on free ports.
class publication_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = monitoring_settings::instance()->get();
        for (const auto& adapter : socket::network_adapter_manager::instance()->get_adapters()) {
            if (adapter.address == "127.0.0.1")
                settings.local_address = adapter.network_id;
        }
        ASSERT_NE(settings.local_address, 0u);
        settings.server_send_port = free_udp_port();
        settings.client_send_port = free_udp_port();
        settings.multicast_address = "127.0.0.1";
        monitoring_settings::instance()->set(settings);
    }
    void TearDown() override { monitoring_settings::instance()->set(saved); }

    // Receives datagrams sent to the servers' port, as a view's socket would.
    // The first datagram the listener receives that is wanted ("" after 20 s); before each look, poll runs.
    std::string receive_one(socket::socket_udp& listener, const std::function<bool(const std::string&)>& wanted,
                            const std::function<void()>& poll = {})
    {
        std::string found;
        wait_for([&] {
            if (poll)
                poll();
            std::string text;
            while (listener.receive(text, settings.server_send_port, std::string(), 0, "127.0.0.1") > 0) {
                if (wanted(text)) {
                    found = text;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    monitoring_settings_values saved;
    monitoring_settings_values settings;
};

TEST_F(publication_test, published_datagrams_read_in_python_and_requests_switch_sections)
{
    auto repository = std::make_shared<profiler_repository_v2>();
    socket::socket_udp listener(1);
    listener.bind(settings.server_send_port, "127.0.0.1");
    profile_publication publication(repository);
    publication.server()->set_enabled(true);
    EXPECT_TRUE(repository->is_enabled());
    EXPECT_TRUE(publication.clock().is_running());
    EXPECT_EQ(publication.server()->local_address(), "127.0.0.1");

    // A worker keeps profiling two nested sections until told to stop.
    std::mutex mutex;
    bool stop = false;
    uint32_t worker_id = 0;
    std::thread worker_thread([&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            worker_id = current_thread_id();
        }
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stop)
                    break;
            }
            repository->begin_profile(std::string("frame"));
            repository->begin_profile(std::string("upload"));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            repository->end_profile(std::string("upload"));
            repository->end_profile(std::string("frame"));
        }
    });
    // Stopped and joined however the test ends.
    const auto stop_worker = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        if (worker_thread.joinable())
            worker_thread.join();
    };
    struct joiner {
        std::function<void()> run;
        ~joiner() { run(); }
    } worker_joiner{stop_worker};
    ASSERT_TRUE(wait_for([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return worker_id != 0;
    }));
    const std::string thread_text = std::to_string(worker_id);
    const uint32_t upload = profile_signature(thread_text + "\\frame\\upload");

    const std::string statistics = receive_one(listener, [&](const std::string& text) {
        return text.find("\"e\":\"2\"") != std::string::npos && text.find(std::to_string(upload)) != std::string::npos;
    });
    ASSERT_FALSE(statistics.empty());
    test::temp_dir folder;
    VESK_REQUIRE_TOOL(test::missing_program("python3", "python3"));
    test::write_file(folder.file("statistics.json"), statistics);
    test::write_file(
        folder.file("check.py"),
        "import json, sys\nm = json.load(open(sys.argv[1]))\n"
        "e = [x for x in m['l'] if x['m'] == '" +
            std::to_string(upload) +
            "'][0]\n"
            "ok = m['e'] == '2' and int(m['f']) > 0 and int(e['q']) > 0 and 0 < float(e['n']) <= float(e['o']) "
            "<= float(e['p'])\n"
            "print('ok' if ok else m)\n");
    EXPECT_EQ(test::command_output("python3 " + folder.file("check.py") + " " + folder.file("statistics.json")),
              "ok\n");

    // The view's request: switch "upload" off; the server answers with a hierarchy showing it off.
    // The client receives elsewhere: the test's listener holds the servers' port.
    monitoring_settings_values client_settings = settings;
    client_settings.server_send_port = free_udp_port();
    publication.client()->open(client_settings);
    server_request request{server_request_id::deactivate_sections, {make_section_key(worker_id, upload)}};
    ASSERT_TRUE(publication.client()->send_request(request));
    // A datagram can be lost on a loaded machine: the request goes again every 2 s until the answer shows.
    uint64_t last_sent = timing::get_milliseconds64();
    const std::string hierarchy = receive_one(
        listener,
        [&](const std::string& text) {
            return text.find("\"e\":\"1\"") != std::string::npos &&
                   text.find("\"h\":\"upload\",\"i\":\"false\"") != std::string::npos;
        },
        [&] {
            if (timing::get_milliseconds64() - last_sent >= 2000) {
                publication.client()->send_request(request);
                last_sent = timing::get_milliseconds64();
            }
        });
    ASSERT_FALSE(hierarchy.empty());
    test::write_file(folder.file("hierarchy.json"), hierarchy);
    test::write_file(folder.file("check.py"), "import json, sys\nm = json.load(open(sys.argv[1]))\n"
                                              "t = [x for x in m['g']['j'] if x['h'] == '" +
                                                  thread_text +
                                                  "'][0]\n"
                                                  "f = [x for x in t['j'] if x['h'] == 'frame'][0]\n"
                                                  "print(f['i'], [(x['h'], x['i'], x['j']) for x in f['j']])\n");
    EXPECT_EQ(test::command_output("python3 " + folder.file("check.py") + " " + folder.file("hierarchy.json")),
              "true [('upload', 'false', '')]\n");

    stop_worker();
    publication.server()->set_enabled(false);
    EXPECT_FALSE(repository->is_enabled());
    EXPECT_FALSE(publication.clock().is_running());
}

TEST_F(publication_test, the_client_hands_the_view_the_newest_message_of_each_kind)
{
    profiler_client client;
    client.open(settings); // sockets open, timer not running: the test drains by hand
    std::vector<std::shared_ptr<server_message>> statistics;
    std::vector<std::shared_ptr<server_message>> hierarchies;
    client.set_statistics_callback([&](const std::shared_ptr<server_message>& m) { statistics.push_back(m); });
    client.set_hierarchy_callback([&](const std::shared_ptr<server_message>& m) { hierarchies.push_back(m); });

    socket::socket_udp sender(1);
    auto send = [&](const std::string& text) { sender.send_string(text, settings.server_send_port, "127.0.0.1"); };
    send("{\"e\":\"2\",\"f\":\"5\",\"l\":[{\"n\":\"1\",\"o\":\"1\",\"p\":\"1\",\"q\":\"1\",\"m\":\"11\"}]}\n");
    send("garbage");
    send("{\"e\":\"2\",\"f\":\"9\",\"l\":[{\"n\":\"1\",\"o\":\"2\",\"p\":\"3\",\"q\":\"4\",\"m\":\"21\"}]}\n");
    send(
        "{\"e\":\"2\",\"f\":\"9\",\"l\":[{\"n\":\"1\",\"o\":\"2\",\"p\":\"3\",\"q\":\"4\",\"m\":\"22\"}]}\n"); // second part
    send("{\"e\":\"2\",\"f\":\"7\",\"l\":\"\"}\n");
    send("{\"e\":\"1\",\"f\":\"3\",\"g\":{\"j\":[{\"h\":\"1\",\"i\":\"true\",\"j\":\"\"}]}}\n");
    send("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
         "[[[[[[[[[[[[[[[[[[[[[[[");
    client.poll_messages();
    ASSERT_EQ(statistics.size(), 1u);
    EXPECT_EQ(statistics[0]->time, 9);
    ASSERT_EQ(statistics[0]->data.size(), 2u);
    EXPECT_EQ(statistics[0]->data[0]->signature, 21u);
    EXPECT_EQ(statistics[0]->data[1]->signature, 22u);
    ASSERT_EQ(hierarchies.size(), 1u);
    EXPECT_EQ(hierarchies[0]->header.children.size(), 1u);

    // A flood is drained a bounded number of datagrams at a time.
    for (int i = 0; i < profiler_client::max_drain + 40; ++i)
        send("{\"e\":\"2\",\"f\":\"" + std::to_string(100 + i) + "\",\"l\":\"\"}\n");
    client.poll_messages();
    ASSERT_EQ(statistics.size(), 2u);
    EXPECT_EQ(statistics[1]->time, 100 + profiler_client::max_drain - 1);
    client.poll_messages();
    ASSERT_EQ(statistics.size(), 3u);
    EXPECT_EQ(statistics[2]->time, 100 + profiler_client::max_drain + 39);

    // Without a send socket a request is dropped.
    client.set_enabled(true);
    client.set_enabled(false);
    EXPECT_FALSE(client.send_request({server_request_id::request_hierarchy, {}}));
}

TEST(profiler_server, local_addresses_are_the_loopback_range_and_this_machines_adapters)
{
    EXPECT_TRUE(profiler_server::is_local_address("127.0.0.1"));
    EXPECT_TRUE(profiler_server::is_local_address("127.20.0.9"));
    for (const auto& adapter : socket::network_adapter_manager::instance()->get_adapters())
        EXPECT_TRUE(profiler_server::is_local_address(adapter.address)) << adapter.address;
    EXPECT_FALSE(profiler_server::is_local_address("192.0.2.77"));
    EXPECT_FALSE(profiler_server::is_local_address(""));
    EXPECT_FALSE(profiler_server::is_local_address("not an address"));
}

TEST(publication_clock, the_first_statistics_tick_prunes_then_every_tenth)
{
    auto repository = std::make_shared<profiler_repository_v2>();
    profiler_server server(repository); // never enabled: publishing sends nothing
    publication_clock clock(*repository, server);
    repository->set_enabled(true);
    auto has_my_thread = [&] {
        bool found = false;
        repository->visit_profiles([&](const profiler_repository_v2::thread_profiles& threads) {
            found = threads.count(current_thread_id()) != 0;
        });
        return found;
    };
    repository->begin_profile(std::string("a"));
    repository->end_profile(std::string("a"));
    clock.statistics_tick(); // pruning tick, but the thread ended a section: kept
    EXPECT_TRUE(has_my_thread());
    for (int tick = 2; tick <= 10; ++tick) {
        clock.statistics_tick(); // idle, but no pruning tick
        EXPECT_TRUE(has_my_thread()) << tick;
    }
    clock.statistics_tick(); // the eleventh: prunes
    EXPECT_FALSE(has_my_thread());
    repository->set_enabled(false);
}

} // namespace
} // namespace vesk::monitoring
