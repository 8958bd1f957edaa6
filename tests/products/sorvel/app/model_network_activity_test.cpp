// The network activity the "Network Activity" diagram samples: the load of one interval, and the readings
// against a clock and counters the test controls.
#include "tests/products/sorvel/app/model_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvel {
namespace {

TEST(model_network_activity, the_load_of_an_interval)
{
    const uint64_t gigabit = 1000000000;
    struct row {
        const char* name;
        interface_counters before, after;
        double seconds;
        double expected;
    };
    const row rows[] = {
        {"a quarter of the link out", {0, 0, gigabit, gigabit}, {0, 31250000, gigabit, gigabit}, 1.0, 25.0},
        {"in and out add up", {0, 0, gigabit, gigabit}, {12500000, 12500000, gigabit, gigabit}, 1.0, 20.0},
        {"more than the link gives 100", {0, 0, gigabit, gigabit}, {0, 500000000, gigabit, gigabit}, 1.0, 100.0},
        {"counters reset give 0", {900, 900, gigabit, gigabit}, {0, 0, gigabit, gigabit}, 1.0, 0.0},
        // The loopback and virtual interfaces report no link speed: no division by zero, they add nothing.
        {"no link speed", {0, 0, 0, 0}, {1000000, 1000000, 0, 0}, 1.0, 0.0},
        {"no transmit speed, receive counted", {0, 0, gigabit, 0}, {12500000, 9999999, gigabit, 0}, 1.0, 10.0},
        {"no time passed", {0, 0, gigabit, gigabit}, {5, 5, gigabit, gigabit}, 0.0, 0.0},
    };
    for (const row& r : rows) {
        const double load = sorvel_model::network_load(r.before, r.after, r.seconds);
        EXPECT_TRUE(std::isfinite(load)) << r.name;
        EXPECT_DOUBLE_EQ(load, r.expected) << r.name;
    }
}

TEST(model_network_activity, readings_follow_the_clock_and_the_counters)
{
    model_test::private_environment environment;
    model_test::manual_clock clock;
    interface_counters counters{0, 0, 1000000000, 1000000000};
    bool readable = true;
    std::string asked;
    sorvel_model_settings settings = model_test::loopback_model_settings();
    settings.make_monitoring_diagrams = false;
    settings.clock = clock.function();
    settings.read_interface_counters = [&](const std::string& name, interface_counters& out) {
        asked = name;
        out = counters;
        return readable;
    };
    sorvel_model model(settings);

    // The first reading is 0, and so is the first interval (it has no previous counters).
    EXPECT_DOUBLE_EQ(model.get_network_activity(), 0.0);
    EXPECT_EQ(asked, "lo") << "the cluster runs on the loopback";
    clock.advance(1000);
    counters.out_octets += 5000000;
    EXPECT_DOUBLE_EQ(model.get_network_activity(), 0.0);

    // A second of a tenth of the link.
    clock.advance(1000);
    counters.out_octets += 12500000;
    EXPECT_DOUBLE_EQ(model.get_network_activity(), 10.0);
    // The clock did not move: the last value again.
    counters.out_octets += 125000000;
    EXPECT_DOUBLE_EQ(model.get_network_activity(), 10.0);
    // Unreadable counters: the last value again.
    clock.advance(1000);
    readable = false;
    EXPECT_DOUBLE_EQ(model.get_network_activity(), 10.0);
    // A link without a speed never divides by zero.
    readable = true;
    counters.transmit_link_bits_per_second = 0;
    counters.receive_link_bits_per_second = 0;
    clock.advance(1000);
    counters.out_octets += 1000;
    const double load = model.get_network_activity();
    EXPECT_TRUE(std::isfinite(load));
    EXPECT_DOUBLE_EQ(load, 0.0);
}

} // namespace
} // namespace sorvel
