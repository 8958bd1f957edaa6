#pragma once

// image_sequence_media_file_decoder: a folder of numbered image files (shot_0001.png ...) played as a
// clip. The folder's sequences follow one another in the order the scan finds them; the frame shown is
// a pair (sequence index, frame index). step_forward posts the next pair as a request, which a 5 ms
// timer loads on its own thread; frame and picture requests wait until the pending request is served,
// so a caller always gets the frame it stepped to.
//
// Threads: the timer thread loads frames into the pictures while the renderer waits; the current pair
// and the request are shared under one mutex. The texture upload stays on the rendering thread.

#include "vesk/core/noncopyable.h"
#include "vesk/system/file_sequence_info.h"
#include "vesk/threading/timer.h"
#include "vesk/video/image_media_file_decoder.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vesk::video {

class image_sequence_media_file_decoder : public image_media_file_decoder, public vesk::timer {
public:
    using frame_pair = std::pair<int, int>; // (sequence, frame); (-1, -1) none
    static constexpr frame_pair no_frame{-1, -1};

    image_sequence_media_file_decoder();
    ~image_sequence_media_file_decoder() override;

    // Scans the folder and loads frame (0, 0); false for an empty path, a non-folder or no sequence.
    bool open_file(const std::string& folder) override;
    bool is_open() const override;
    int get_frame_count() const override;
    void step_forward(int frames) override;
    bool get_current_frame_texture(gl::texture_rectangle& target) override;
    bool get_rgba_picture(picture::picture_rgba& target) override;
    bool get_rgb_picture(picture::picture_rgb& target) override;
    using image_media_file_decoder::get_rgb_picture;
    using image_media_file_decoder::get_rgba_picture;

    frame_pair get_current() const;
    // The pair `frames` after `from`, continuing into the next sequence; none past the last frame.
    std::optional<frame_pair> step(frame_pair from, int frames) const;

protected:
    void on_timer() override;

private:
    void load_frame(frame_pair frame);
    void wait_for_request() const;

    bool loaded_ = false;
    frame_pair current_ = no_frame;
    std::vector<system::sequence_info> sequences_;
    mutable std::mutex mutex_;
    frame_pair request_ = no_frame;
};

} // namespace vesk::video
