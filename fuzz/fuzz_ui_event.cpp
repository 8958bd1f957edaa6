// Feeds arbitrary bytes to the reader of the UI event's text form "<vglui_event>", as show control, the
// cluster, cue replay and undo hand it over: read as local text and as network text. Every event that reads
// must write and read back unchanged, and an event read from the network must be marked as such, down to its
// undo and redo events.
#include "fuzz/fuzz_support.h"
#include "vesk/gl/ui/vglui/event.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

bool marked_from_network(const vesk::vglui::event& value)
{
    if (!value.network_event)
        return false;
    if (value.undo_event && !marked_from_network(*value.undo_event))
        return false;
    return !value.redo_event || marked_from_network(*value.redo_event);
}

// The text form keeps undo data only as a pair: a lone undo or redo event is not written.
void drop_lone_sub_events(vesk::vglui::event& value)
{
    if (!value.undo_event || !value.redo_event) {
        value.undo_event.reset();
        value.redo_event.reset();
        return;
    }
    drop_lone_sub_events(*value.undo_event);
    drop_lone_sub_events(*value.redo_event);
}

void check_round_trip(const vesk::vglui::event& value)
{
    vesk::vglui::event expected = value;
    drop_lone_sub_events(expected);
    vesk::vglui::event back;
    if (!vesk::vglui::from_text(vesk::vglui::to_text(value), back) || !(back == expected))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = [] {
        vesk::fuzz::quiet_log("fuzz_ui_event");
        return true;
    }();
    (void)initialised;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Several events one after the other, as a stream of messages carries them.
    std::istringstream in(text);
    for (int i = 0; i < 4 && in.good(); ++i) {
        vesk::vglui::event value;
        if (!vesk::vglui::read_event(in, value))
            break;
        check_round_trip(value);
    }

    vesk::vglui::event remote;
    std::istringstream network(text);
    const std::streampos start = network.tellg();
    const bool read = vesk::vglui::read_event(network, remote, vesk::vglui::event_source::network);
    if (read && !marked_from_network(remote))
        std::abort();
    // A text that does not start with an event is left alone.
    if (!read && network.good() && network.tellg() != start)
        std::abort();
    if (read)
        check_round_trip(remote);
    return 0;
}
