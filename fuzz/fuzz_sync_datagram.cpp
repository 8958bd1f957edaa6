// Feeds arbitrary bytes, as one time-sync datagram from a known server, to the reader and to a follower's
// clock. It may not crash, hang or allocate beyond the input; a datagram the reader refuses changes
// nothing in the clock or the election, and one it accepts survives a round trip through the wire text.
#include "fuzz/fuzz_support.h"
#include "vesk/show/network_time_sync.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_sync_datagram");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk::show;
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    sync_message message;
    const bool accepted = parse_sync_message(datagram, message);
    if (accepted) {
        if (message.free_run.size() > size)
            std::abort();
        sync_message again;
        if (!parse_sync_message(format_sync_message(message), again) || again.id != message.id ||
            again.sender_clock_ms != message.sender_clock_ms || again.free_run != message.free_run ||
            again.anchor_frame_count != message.anchor_frame_count || again.has_system_time != message.has_system_time)
            std::abort();
    }

    vesk::time_engine engine(30000, true);
    network_time_sync sync(engine, [](const std::string&) { return true; });
    sync.set_identity_for_test("10.0.0.200");
    engine.set_current_time_at_us(5e6, 1e9);
    const double arrival = 1e9 + 1e6;
    sync.apply_datagram(datagram, "10.0.0.7", arrival);
    if (!accepted && (engine.get_current_time_at_us(arrival) != 6e6 || engine.get_speed() != 1.0 ||
                      sync.get_master_id() != -1 || !engine.take_free_run_sync_entries().empty()))
        std::abort();
    return 0;
}
