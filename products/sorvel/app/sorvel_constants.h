#pragma once

// The product's own constants: the tags of the server-ring messages, the clip-type display names, and the UI
// identifiers the product model raises or refreshes itself.

#include <array>
#include <cstdint>
#include <string>

namespace sorvel {

// --- Server-ring messages (written by the network actions, read by the cluster message handling) ---------------
// A server asked to leave the ring: "<remove_server_from_ring>\n", the elements server_name and recipients, the
// closing tag.
inline constexpr const char* TAG_REMOVE_SERVER = "remove_server_from_ring";
// A group request (optional recipients, ports) and its answer (server_name, recipients, ports).
inline constexpr const char* TAG_SERVER_DISCOVERY_REQUEST = "server_discovery_request";
inline constexpr const char* TAG_SERVER_DISCOVERY_REPLY = "server_discovery_reply";
// The element names inside those messages.
inline constexpr const char* TAG_SERVER_NAME = "server_name";
inline constexpr const char* TAG_RECIPIENTS = "recipients";
inline constexpr const char* TAG_PORTS = "ports";

// --- Clip types -----------------------------------------------------------------------------------------------
inline constexpr std::array<const char*, 22> clip_type_names = {"Empty Clip",
                                                                "Media",
                                                                "Not Supported",
                                                                "FX Stack",
                                                                "Not Supported",
                                                                "Cue",
                                                                "Not Supported",
                                                                "Not Supported",
                                                                "Not Supported",
                                                                "Input Device",
                                                                "Not Supported",
                                                                "Not Supported",
                                                                "Proxy",
                                                                "Composer",
                                                                "",
                                                                "Virtual Projector",
                                                                "Particle System",
                                                                "Not Supported",
                                                                "Volumetric FX",
                                                                "FX Graph",
                                                                "Composition",
                                                                "Shadow Session"};

// The display name of a clip type: the table's entry for 0 to 21, an empty text for any other number.
inline std::string clip_type_name(int32_t type)
{
    return type >= 0 && type < int32_t(clip_type_names.size()) ? clip_type_names[size_t(type)] : std::string();
}

// --- UI identifiers the model uses itself ---------------------------------------------------------------------
namespace model_ids {
inline constexpr int32_t incremental_save = 130001014; // the autosave raises it; the handler saves
inline constexpr int32_t log_window = 120237000;       // the Logs window, refreshed every frame
inline constexpr int32_t network_monitor = 15;         // panels refreshed every frame while the UI is shown
inline constexpr int32_t output_control = 8;
inline constexpr int32_t scene_editor = 120000000;
inline constexpr int32_t settings_page = 10003008;
inline constexpr int32_t scene_editor_panels = 120200000;
inline constexpr int32_t texture_explorer = 10141002;    // top-level container of the Texture Explorer
inline constexpr int32_t profiler_window = 10003002;     // the first profiler (the "Code Profiler" table)
inline constexpr int32_t profiler_window_v2 = 130003506; // the second profiler (the monitoring view)
inline constexpr int32_t output_brightness = 227;        // Output Control: value queries by primitive ids
inline constexpr int32_t output_contrast = 228;
} // namespace model_ids

// Event identifiers the cue interface may fire into the show's controllers.
inline constexpr int32_t cue_show_events_first = 20531000;
inline constexpr int32_t cue_show_events_count = 10000;
inline constexpr int32_t cue_layer_events_first = 70645101;
inline constexpr int32_t cue_layer_events_count = 500;
// The event type a cue-fired event gets before the show handles it.
inline constexpr int32_t cue_event_type = 31;

} // namespace sorvel
