#pragma once

// uncompressed_vci_encoder: records frames already read back from the GPU into a clip of the system's own
// format: one information file "name.vci" and numbered uncompressed data files "name0.vcd", "name1.vcd" ...
// (layout in vci_info.h).
//
// A recording: open, set the recorded values (frame_rate_, expected_frame_count_, original size, split,
// chromaticities), write_frame per frame, then stop and close, or only close. The first frame fixes the frame
// size; a later frame of another size is refused (logged, false) rather than written at the first size, which
// would read past the caller's smaller buffer. The information file is rewritten at the first frame, at every
// data-file start, at stop and at close; its frame_count is the announced count while frames are still coming
// and the frames actually written once the recording stops or closes early, so a reader never looks for frames
// that were not written.
//
// Data files are preallocated to their final size, written without the system cache when the frame size is a
// multiple of 4096 bytes, and stay below 2^31 bytes.
//
// Threads: no lock; one thread drives an encoder. Writes are asynchronous: the next file operation waits for
// the previous one (ofile_stream).

#include "vesk/color/chromaticities.h"
#include "vesk/system/file_stream.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::video {

class uncompressed_vci_encoder {
public:
    static constexpr int32_t default_buffer_size = 52428800; // 50 MiB write buffer per data file
    static constexpr double default_frame_rate = 29.97;

    uncompressed_vci_encoder() = default;
    ~uncompressed_vci_encoder();
    uncompressed_vci_encoder(const uncompressed_vci_encoder&) = delete;
    uncompressed_vci_encoder& operator=(const uncompressed_vci_encoder&) = delete;

    // Closes a recording in progress, then opens one for path (nothing is created on disk yet).
    bool open(const std::string& path, int32_t pixel_format);
    // data_size 0: a frame of the pixel format's fixed size; otherwise a frame of data_size bytes. direct
    // writes straight from data, which must stay unchanged until the next call on the encoder.
    bool write_frame(int32_t width, int32_t height, const void* data, uint32_t data_size, bool direct);
    // Closes the current data file (keeping its preallocated size) and writes the information file.
    void stop();
    // Cuts the last data file to the bytes written, writes the information file and resets the encoder.
    void close();
    void set_buffer_size(int32_t bytes);
    bool is_open() const { return is_valid_; }

    int32_t frames_written() const { return frames_written_; }
    uint64_t frame_size() const;

    // Recorded values, set by the caller after open and before the first frame.
    uint32_t original_width_ = 0;
    uint32_t original_height_ = 0;
    bool has_split_ = false;
    std::array<int32_t, 6> split_{}; // in the order of vci_split_parameters
    double frame_rate_ = default_frame_rate;
    int32_t expected_frame_count_ = 0;
    color::chromaticities chromaticities_;

private:
    bool new_data_file();
    void write_info_file();

    bool is_valid_ = false;
    bool stopped_ = false;
    std::vector<uint32_t> frame_sizes_;
    system::ofile_stream data_file_;
    int32_t buffer_size_ = default_buffer_size;
    std::string info_path_;
    std::string directory_;
    std::string base_name_;
    int32_t pixel_format_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t frames_per_file_ = 0;
    int32_t file_index_ = -1;
    int32_t frames_written_ = 0;
    uint64_t preallocated_ = 0; // bytes the current data file was created with
};

} // namespace vesk::video
