#include "platform/ndi/ndi_sender_library.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform::ndi {

struct ndi_sender_record {
    std::string source_name;
};

namespace {

struct library_state {
    std::mutex mutex;
    bool recording = false;
    std::vector<recorded_frame> frames;
    std::vector<ndi_sender_record*> live;
    int32_t created = 0;
};

library_state& state()
{
    static library_state instance;
    return instance;
}

} // namespace

bool NDIlib_initialize()
{
    library_state& s = state();
    std::lock_guard lock(s.mutex);
    return s.recording;
}

ndi_send_instance NDIlib_send_create(const ndi_send_create_settings& settings)
{
    library_state& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.recording)
        return nullptr;
    auto* record = new ndi_sender_record{settings.source_name};
    s.live.push_back(record);
    ++s.created;
    return record;
}

void NDIlib_send_send_video_v2(ndi_send_instance sender, const ndi_video_frame& frame)
{
    if (sender == nullptr)
        return;
    library_state& s = state();
    std::lock_guard lock(s.mutex);
    if (std::find(s.live.begin(), s.live.end(), sender) == s.live.end())
        return;
    recorded_frame kept;
    kept.source_name = sender->source_name;
    kept.width = frame.xres;
    kept.height = frame.yres;
    kept.fourcc = frame.fourcc;
    kept.line_stride_bytes = frame.line_stride_bytes;
    kept.frame_rate_n = frame.frame_rate_n;
    kept.frame_rate_d = frame.frame_rate_d;
    kept.frame_format = frame.frame_format;
    kept.timecode = frame.timecode;
    if (frame.data != nullptr && frame.yres > 0 && frame.line_stride_bytes > 0) {
        const size_t bytes = static_cast<size_t>(frame.yres) * static_cast<size_t>(frame.line_stride_bytes);
        kept.pixels.assign(frame.data, frame.data + bytes);
    }
    s.frames.push_back(std::move(kept));
}

void NDIlib_send_destroy(ndi_send_instance sender)
{
    if (sender == nullptr)
        return;
    library_state& s = state();
    {
        std::lock_guard lock(s.mutex);
        const auto found = std::find(s.live.begin(), s.live.end(), sender);
        if (found == s.live.end())
            return;
        s.live.erase(found);
    }
    delete sender;
}

void ndi_sender_library::simulate_recording(bool on)
{
    library_state& s = state();
    std::lock_guard lock(s.mutex);
    s.recording = on;
}

void ndi_sender_library::reset()
{
    library_state& s = state();
    std::lock_guard lock(s.mutex);
    s.recording = false;
    s.frames.clear();
    s.created = 0;
    // Senders still held by someone stay valid handles until they are destroyed.
}

bool ndi_sender_library::is_recording()
{
    library_state& s = state();
    std::lock_guard lock(s.mutex);
    return s.recording;
}

std::vector<recorded_frame> ndi_sender_library::recorded_frames()
{
    library_state& s = state();
    std::lock_guard lock(s.mutex);
    return s.frames;
}

std::vector<std::string> ndi_sender_library::live_sources()
{
    library_state& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> names;
    for (const ndi_sender_record* record : s.live)
        names.push_back(record->source_name);
    return names;
}

int32_t ndi_sender_library::senders_created()
{
    library_state& s = state();
    std::lock_guard lock(s.mutex);
    return s.created;
}

} // namespace platform::ndi
