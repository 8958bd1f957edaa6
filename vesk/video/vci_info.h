#pragma once

// vci_info: the clip information file ".vci" of the system's own clip format, its nested records and the
// layout of the uncompressed data files ".vcd" beside it.
//
// Text form: tokens separated by white space; every simple element is three lines (opening tag, value,
// closing tag). The root is "<vci_info>"; files of the first version have no root and put values one after
// another (read_version1). The H.264 element carries two raw blocks (the 64-byte format block and the frame
// offsets as 8-byte little-endian integers), each directly after the line feed of its opening tag, so a file
// holding it must be written without line-end translation.
//
// Uncompressed data files: data file i of "name.vci" is "name" + i + ".vcd" in the same folder; frames only,
// frame n in file n / video_max_block_length at byte (n mod video_max_block_length) x frame size; each file
// stays below 2^31 bytes (frames_per_data_file).
//
// Damaged files: a mismatching closing tag is reported through the assertion handler and reading goes on.
// Counts that size memory (the H.264 frame count) are bounded by the bytes left in the stream, and every raw
// block read is checked: a count the file cannot hold or a short block is logged naming the block and leaves
// the frame offsets empty, so a decoder sees a clip without frames instead of reading past the data.
//
// Threads: plain values; one thread at a time reads or writes a record.

#include "vesk/color/chromaticities.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vesk::video {

// The clip types of the "<vci_type>" element. Values 4 and 5 are not used by this format.
enum class vci_type : int32_t {
    uncompressed = 1,
    h264 = 2,
    h264_alpha = 3,
    aci = 6,
};

// "uncompressed", "h264", "h264_alpha", "aci"; "unknown" for any other value.
std::string vci_type_name(int32_t type);

// The position of one part of a larger picture that a clip holds.
class vci_split_parameters {
public:
    virtual ~vci_split_parameters() = default;
    // Reads "<vci_split_parameters>" ... ; leaves the record unchanged when the stream does not start with it.
    virtual std::istream& read(std::istream& in);
    virtual std::ostream& write(std::ostream& out) const;

    int32_t video_width = 0; // size of the whole picture
    int32_t video_height = 0;
    int32_t stream_width = 0; // size of the part this clip holds
    int32_t stream_height = 0;
    int32_t stream_start_x = 0; // position of the part in the whole picture, in pixels
    int32_t stream_start_y = 0;
};

// The H.264 information of types 2 and 3: the decoder's 64-byte format block and the byte offset of each
// frame's record in the data file "name0.vcd".
class vci_h264_info {
public:
    static constexpr size_t format_size = 64;
    // Display area in the format block: four little-endian i32.
    static constexpr size_t display_left_offset = 24;
    static constexpr size_t display_top_offset = 28;
    static constexpr size_t display_right_offset = 32;
    static constexpr size_t display_bottom_offset = 36;

    virtual ~vci_h264_info() = default;
    // Reads "<h264_info>" ... ; leaves the record unchanged when the stream does not start with it.
    virtual std::istream& read(std::istream& in);
    virtual std::ostream& write(std::ostream& out) const;

    int32_t display_left() const { return format_int(display_left_offset); }
    int32_t display_top() const { return format_int(display_top_offset); }
    int32_t display_right() const { return format_int(display_right_offset); }
    int32_t display_bottom() const { return format_int(display_bottom_offset); }
    void set_display_area(int32_t left, int32_t top, int32_t right, int32_t bottom);

    std::array<uint8_t, format_size> format{};
    std::vector<uint64_t> frame_offsets;

private:
    int32_t format_int(size_t offset) const;
    void set_format_int(size_t offset, int32_t value);
};

class vci_info {
public:
    static constexpr uint32_t current_version = 2u * 65536u; // major 2, minor 0

    vci_info();
    virtual ~vci_info() = default;
    vci_info(const vci_info&) = default;
    vci_info& operator=(const vci_info&) = default;

    // Reads the current form or, without the "<vci_info>" root, the first version.
    virtual std::istream& read(std::istream& in);
    virtual std::ostream& write(std::ostream& out) const;

    // Effective values: the H.264 display area and offset count when H.264 information is present.
    int32_t get_video_width() const;
    int32_t get_video_height() const;
    int32_t get_frame_count() const;
    int32_t get_original_video_height() const { return original_video_height; }
    double get_frame_rate() const { return frame_rate; }
    int32_t get_video_max_block_length() const { return video_max_block_length; }

    void set_h264_info(std::shared_ptr<vci_h264_info> info) { h264_info = std::move(info); }
    void set_split_parameters(std::shared_ptr<vci_split_parameters> split) { split_parameters = std::move(split); }

    // The "<color_info>" element; read_color_info is entered after its opening tag was read.
    std::istream& read_color_info(std::istream& in, const std::string& tag);
    std::ostream& write_color_info(std::ostream& out, const std::string& tag) const;
    std::istream& read_version1(std::istream& in);

    uint32_t vci_version = current_version;
    int32_t vci_type = static_cast<int32_t>(video::vci_type::uncompressed);
    int32_t video_format = 0; // media::pixel_format of the frames (type 1)
    int32_t video_width = 0;
    int32_t original_video_width = 0;
    int32_t video_height = 0;
    int32_t original_video_height = 0;
    int32_t frame_count = 0;
    int32_t vcd_count = 0;
    int32_t video_max_block_length = 0; // frames per data file (type 1)
    double frame_rate = 0.0;
    std::string file_path; // informative: folder of the data files when written
    std::string base_name; // informative: base name of the data files when written
    std::shared_ptr<vci_split_parameters> split_parameters;
    std::shared_ptr<vci_h264_info> h264_info;
    color::chromaticities color_info;
};

// Bytes of one uncompressed frame of a pixel format (media::pixel_format id) in 64-bit arithmetic; 0 for a
// format the data files cannot hold or a size that is not positive.
uint64_t vci_frame_size(int32_t pixel_format, int32_t width, int32_t height);

// Frames per data file: the integer part of 2^31 / frame size; 0 for a frame size of 0.
int32_t vci_frames_per_data_file(uint64_t frame_size);

// "name" + index + ".vcd" in the folder of the information file "name.vci".
std::string vci_data_file_path(const std::string& info_path, int32_t index);

} // namespace vesk::video
