#pragma once

// Stand-in for the NDI sender library: the four calls an NDI output makes over a sender's life
// (NDIlib_initialize, NDIlib_send_create, NDIlib_send_send_video_v2, NDIlib_send_destroy), with our own
// records for the creation settings and the video frame. No vendor header is copied; the FourCC and frame
// format values are the ones the library publishes.
//
// Not available: there is no NDI runtime on these machines. By default NDIlib_initialize answers false
// (the caller logs "NDI initialization failed."), NDIlib_send_create gives no sender and the other calls
// do nothing. Nothing is ever sent on a network, in either mode.
//
// Recording sender: tests switch it on with ndi_sender_library::simulate_recording(true). Then
// initialisation succeeds, each created sender is listed under its source name, and each video frame
// handed to a sender is copied (size, FourCC, line stride, the y-resolution rows of pixels) into memory,
// where recorded_frames() gives it back. reset() switches the recording off and forgets everything.
//
// Threads: every call from any thread (one lock inside).

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ndi {

// Video FourCC codes, as the library numbers them ('B', 'G', 'R', 'A' / 'X' read as a little-endian int).
inline constexpr uint32_t fourcc_bgra = 0x41524742;
inline constexpr uint32_t fourcc_bgrx = 0x58524742;
inline constexpr int32_t frame_format_progressive = 1;
// The timecode that asks the library to make one up.
inline constexpr int64_t timecode_synthesize = INT64_MAX;

struct ndi_send_create_settings {
    std::string source_name;
    std::string groups; // empty: no groups
    bool clock_video = false;
    bool clock_audio = false;
};

struct ndi_video_frame {
    int32_t xres = 0;
    int32_t yres = 0;
    uint32_t fourcc = fourcc_bgra;
    int32_t frame_rate_n = 30000;
    int32_t frame_rate_d = 1001;
    float picture_aspect_ratio = 0;
    int32_t frame_format = frame_format_progressive;
    int64_t timecode = timecode_synthesize;
    const uint8_t* data = nullptr;
    int32_t line_stride_bytes = 0;
    const char* metadata = nullptr;
    int64_t timestamp = 0;
};

// One frame as the recording sender kept it.
struct recorded_frame {
    std::string source_name;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t fourcc = 0;
    int32_t line_stride_bytes = 0;
    int32_t frame_rate_n = 0;
    int32_t frame_rate_d = 0;
    int32_t frame_format = 0;
    int64_t timecode = 0;
    std::vector<uint8_t> pixels; // height rows of line_stride_bytes, top row first as handed over
};

struct ndi_sender_record;
using ndi_send_instance = ndi_sender_record*;

// True when the library can run (only while the recording sender is on).
bool NDIlib_initialize();
// A sender under the settings' source name; null when the library cannot run.
ndi_send_instance NDIlib_send_create(const ndi_send_create_settings& settings);
// Hands one frame over; the pixels are copied before the call returns. Nothing for a null sender.
void NDIlib_send_send_video_v2(ndi_send_instance sender, const ndi_video_frame& frame);
// Drops the sender (nothing for null).
void NDIlib_send_destroy(ndi_send_instance sender);

class ndi_sender_library {
public:
    static void simulate_recording(bool on);
    // Recording off, no frames, no senders counted.
    static void reset();
    static bool is_recording();

    static std::vector<recorded_frame> recorded_frames();
    // The source names of the senders alive now, in creation order.
    static std::vector<std::string> live_sources();
    // Senders created since the last reset (live or destroyed).
    static int32_t senders_created();
};

} // namespace platform::ndi
