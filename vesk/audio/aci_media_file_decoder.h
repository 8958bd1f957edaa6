#pragma once

// aci_media_file_decoder: plays the program's own audio clips, a text file "<base>.aci" naming the
// format beside the raw samples "<base>.acd" (frames of interleaved little-endian samples, 32-bit
// floats when written by this program). Its thread reads blocks ahead of the play position, turns each
// into exactly one device buffer (the device's rate and size, planar channels, scaled by volume x 0.01)
// and pushes it to the decoder's audio_buffer_queue, which the audio devices mix.
//
// .aci, exactly as extract_audio_tracks writes it (write_aci_file):
//   <type>\nuncompressed\n</type>\n<sample_rate>\n48000\n</sample_rate>\n<channels>\n2\n</channels>\n
//   <frame_count>\nN\n</frame_count>\n<bytes_per_frame>\n4\n</bytes_per_frame>\n<is_float>\n1\n</is_float>\n
// ("bytes_per_frame" holds the bytes of one sample of one channel.) Unknown tags are skipped.
//
// Positions and byte offsets are 64-bit throughout, so clips beyond 2 GiB of data play everywhere.
//
// Threads: one recursive mutex guards every field; the playback thread holds it for a whole turn and
// releases it only while sleeping (1 ms turns while a device runs, 16 ms otherwise, when the queue is
// kept empty). The queue's own lock is taken inside the decoder's mutex, never the other way round.

#include "vesk/audio/audio_buffer.h"
#include "vesk/media/media_file_decoder.h"
#include "vesk/threading/thread.h"

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

namespace vesk::audio {

// The format of an audio clip, as its .aci file holds it.
struct aci_format {
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    int64_t frame_count = 0;
    uint32_t bytes_per_sample = 0;
    bool is_float = true;
};

// Writes the .aci text for the format (is_float written as given). False when the file cannot be written.
bool write_aci_file(const std::string& path, const aci_format& format);

class aci_media_file_decoder : public media::media_file_decoder, public threading::thread {
public:
    aci_media_file_decoder();
    ~aci_media_file_decoder() override;

    int get_type() const override { return static_cast<int>(media::decoder_type::aci); }
    void close() override;
    bool is_open() const override;
    bool is_playing() const override;
    void play() override;
    void pause() override;
    void stop() override;
    void set_speed(double speed) override;
    double get_speed() const override;
    // Acts only while a device played at the last turn: moves the read head, empties the queue.
    void seek(double position) override;
    double get_position() const override;
    void seek_time(double seconds) override;
    double get_time() const override;
    void set_frame(int64_t frame, bool force) override;
    int64_t get_frame(bool exact) const override;
    int get_in_point() const override;
    int get_out_point() const override;
    double get_frame_rate() const override;
    int get_frame_count() const override;
    double get_duration() const override;
    void set_play_mode(int mode) override;
    bool has_audio() const override { return true; }
    int get_audio_channel_count() const override;
    double get_volume() const override;
    void set_volume(double volume) override;
    media::channel_map get_output_channel_map() const override;
    void set_output_channel_map(const media::channel_map& map) override;
    media::channel_map get_channel_gain_map() const override;
    void set_channel_gain_map(const media::channel_map& map) override;
    // One sample every int(441 / density) frames, planar (channel c at [c x points, (c + 1) x points));
    // complete answers whether the samples are floats (integer samples are scaled to -1..1).
    bool get_audio_waveform(const std::string& base_path, double density,
                            std::shared_ptr<media::audio_waveform>& waveform, bool& complete) override;

    // Opens base_path + ".aci" and ".acd"; starts the playback thread when asked. A missing file fails
    // quietly; an info file without rate, channels, frame count or sample size fails with
    // "Cannot open audio file : <path> is not valid."
    virtual bool open_clip(const std::string& base_path, bool start_thread);
    virtual void set_audio_in_point(int64_t frame, bool move_head);
    virtual void set_audio_out_point(int64_t frame, bool move_head);
    // Reads from the data file at its current place; the bytes read (a short read is logged).
    uint64_t read_data_from_stream_file(uint8_t* buffer, uint64_t byte_count);

    aci_format get_format() const;
    // The output queue the audio devices drain.
    audio_buffer_queue& get_queue() { return queue_; }

protected:
    void before_run() override {}
    void run(void* parameter) override;

private:
    bool is_open_locked() const { return data_.is_open(); }
    void stop_thread();
    // One turn while a device runs; the wait before the next turn in milliseconds.
    int produce_block();
    // Fills `frames` frames of block (interleaved) following the read head; the frames emitted.
    int64_t fill_from_head(uint8_t* block, int64_t frames);
    bool read_frames(int64_t first, int64_t count, uint8_t* out);

    mutable std::recursive_mutex mutex_;
    std::ifstream data_;
    double volume_ = 1.0;
    double speed_ = 1.0;
    double effective_speed_ = 1.0;
    bool playing_ = false;
    int play_mode_ = 0;
    int64_t in_point_ = 0;
    int64_t out_point_ = 0;
    aci_format format_;
    audio_buffer_queue queue_;
    // The frame the output has reached, and the next frame the reader delivers.
    int64_t position_ = 0;
    int64_t read_head_ = 0;
    bool output_active_ = false;
    // Once mode reached the end of the play range.
    bool once_done_ = false;
    bool thread_running_ = false;
    bool stop_request_ = false;
    uint64_t last_resync_message_ms_ = 0;
    uint64_t last_read_message_ms_ = 0;
};

// For the audio-wave display: the waveform of the audio clip beside media_path (its extension replaced
// by ".aci"), with the clip's duration and rate. False when there is none.
bool load_audio_waveform(const std::string& media_path, double density,
                         std::shared_ptr<media::audio_waveform>& waveform, bool& is_float, double& duration,
                         uint32_t& sample_rate);

} // namespace vesk::audio
