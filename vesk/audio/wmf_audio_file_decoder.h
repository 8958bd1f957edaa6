#pragma once

// wmf_audio_file_decoder: opens ordinary audio files (".mp3", ".m4a", ".wav"; the player chooses it),
// reports their format and duration, and turns their first audio stream into an audio clip pair
// (extract_audio_tracks). It plays nothing itself: the extracted clip plays through
// aci_media_file_decoder. No thread fills it, so the position stays 0 and seek changes nothing.
//
// Threads: one mutex guards the decoder's fields and is held only to read or change them. An
// extraction runs on the caller's thread holding the reader module (shared, so a close meanwhile
// leaves it alive until the extraction ends) but not the decoder's mutex, so getters, volume and close
// answer at once while a long file is extracted.

#include "vesk/audio/wmf_audio_reader_module.h"
#include "vesk/media/media_file_decoder.h"
#include "vesk/media/player.h"

#include <memory>
#include <mutex>

namespace vesk::audio {

class wmf_audio_file_decoder : public media::media_file_decoder {
public:
    wmf_audio_file_decoder();
    ~wmf_audio_file_decoder() override;

    int get_type() const override { return static_cast<int>(media::decoder_type::wmf_audio); }
    void close() override;
    // Logs "Error opening input file: <path>" when the file cannot be read, or
    // "wmf_audio_file_decoder::open_file : Failed to extract audio data" when it has no audio stream.
    bool open_file(const std::string& path) override;
    bool is_open() const override;
    bool is_playing() const override;
    void play() override;
    void pause() override;
    void stop() override;
    void set_speed(double speed) override;
    double get_speed() const override;
    void seek(double /*position*/) override {}
    double get_position() const override;
    double get_time() const override;
    void set_frame(int64_t frame, bool force) override;
    int64_t get_frame(bool exact) const override;
    double get_frame_rate() const override;
    int get_frame_count() const override;
    double get_duration() const override;
    bool has_audio() const override { return true; }
    int get_audio_channel_count() const override;
    double get_volume() const override;
    void set_volume(double volume) override;
    bool extract_audio_tracks(const std::string& info_path, const std::string& data_path,
                              media::extraction_progress& progress) override;
    // The stream's duration in 100-nanosecond units; 0 when closed.
    virtual int64_t get_duration_100ns() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<wmf_audio_reader_module> reader_;
    double volume_ = 1.0;
    double speed_ = 1.0;
    bool playing_ = false;
    int64_t position_ = 0;
};

// Fills the player's maker for ordinary audio files (the application installs the record).
void add_audio_decoder_makers(media::decoder_makers& makers);

} // namespace vesk::audio
