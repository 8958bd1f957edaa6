#include "vesk/video/h264_hw_decoder_record.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vesk::video {
namespace {

int32_t read_i32(const uint8_t* bytes)
{
    const uint32_t value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return static_cast<int32_t>(value);
}

uint32_t read_u32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(read_i32(bytes));
}

void write_i32(uint8_t* bytes, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr int32_t max_side = 16384;

// Reads exactly count bytes; false on a short or failed read.
bool read_exactly(std::istream& stream, void* into, uint64_t count)
{
    if (count == 0)
        return true;
    if (count > static_cast<uint64_t>(std::numeric_limits<std::streamsize>::max()))
        return false;
    stream.read(static_cast<char*>(into), static_cast<std::streamsize>(count));
    return stream.good() && static_cast<uint64_t>(stream.gcount()) == count;
}

} // namespace

h264_format_block h264_format_block::from_bytes(const std::array<uint8_t, size>& bytes)
{
    h264_format_block block;
    block.codec = read_i32(&bytes[0]);
    block.frame_rate_numerator = read_u32(&bytes[4]);
    block.frame_rate_denominator = read_u32(&bytes[8]);
    block.progressive = bytes[12] != 0;
    block.coded_width = read_i32(&bytes[16]);
    block.coded_height = read_i32(&bytes[20]);
    block.display_left = read_i32(&bytes[24]);
    block.display_top = read_i32(&bytes[28]);
    block.display_right = read_i32(&bytes[32]);
    block.display_bottom = read_i32(&bytes[36]);
    block.chroma_format = read_i32(&bytes[40]);
    return block;
}

std::array<uint8_t, h264_format_block::size> h264_format_block::to_bytes() const
{
    std::array<uint8_t, size> bytes{};
    write_i32(&bytes[0], codec);
    write_i32(&bytes[4], static_cast<int32_t>(frame_rate_numerator));
    write_i32(&bytes[8], static_cast<int32_t>(frame_rate_denominator));
    bytes[12] = progressive ? 1 : 0;
    write_i32(&bytes[16], coded_width);
    write_i32(&bytes[20], coded_height);
    write_i32(&bytes[24], display_left);
    write_i32(&bytes[28], display_top);
    write_i32(&bytes[32], display_right);
    write_i32(&bytes[36], display_bottom);
    write_i32(&bytes[40], chroma_format);
    return bytes;
}

bool h264_format_block::is_usable() const
{
    const auto in = [](int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; };
    return in(coded_width, 1, max_side) && in(coded_height, 1, max_side) && in(display_left, 0, coded_width) &&
           in(display_top, 0, coded_height) && in(display_right, display_left + 1, coded_width) &&
           in(display_bottom, display_top + 1, coded_height) && chroma_format == chroma_420;
}

h264_record_status read_h264_frame_record(std::istream& stream, uint64_t position, bool has_alpha,
                                          h264_frame_record& record, std::string& why)
{
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    if (!stream || end < 0) {
        why = "the data file cannot be read";
        return h264_record_status::unreadable;
    }
    const auto file_size = static_cast<uint64_t>(end);
    if (position > file_size || file_size - position < h264_frame_record::header_bytes) {
        why = "the file ends before the record's header (offset " + std::to_string(position) + ", file of " +
              std::to_string(file_size) + " bytes)";
        return h264_record_status::truncated;
    }
    uint64_t left = file_size - position - h264_frame_record::header_bytes;
    stream.seekg(static_cast<std::streamoff>(position), std::ios::beg);
    std::array<uint8_t, h264_frame_record::header_bytes> header{};
    if (!stream || !read_exactly(stream, header.data(), header.size())) {
        why = "the record's header cannot be read";
        return h264_record_status::unreadable;
    }
    const uint8_t* h = header.data();
    record.width_in_macroblocks = read_i32(h + 0);
    record.height_in_macroblocks = read_i32(h + 4);
    record.picture_index = read_i32(h + 8);
    record.field_picture = read_i32(h + 12);
    record.bottom_field = read_i32(h + 16);
    record.second_field = read_i32(h + 20);
    record.slice_data_length = read_u32(h + 24);
    record.slice_count = read_u32(h + 28);
    record.reference_picture = read_i32(h + 32);
    record.intra_picture = read_i32(h + 36);

    const uint32_t parameter_bytes = read_u32(h + h264_frame_record::codec_specific_offset);
    if (parameter_bytes > h264_frame_record::codec_specific_bytes - 4) {
        why = "the parameter sets claim " + std::to_string(parameter_bytes) + " bytes of a 4092-byte block";
        return h264_record_status::bad_field;
    }
    const uint64_t length = record.slice_data_length;
    const uint64_t slices = record.slice_count;
    if (length == 0 || slices == 0 || slices > length) {
        why = "the record holds " + std::to_string(slices) + " slices in " + std::to_string(length) + " bytes";
        return h264_record_status::bad_field;
    }
    if (length > left || slices * 4 > left - length) {
        why = "the record's " + std::to_string(length) + " slice bytes and " + std::to_string(slices) +
              " slice offsets run past the end of the file";
        return h264_record_status::truncated;
    }
    left -= length + slices * 4;

    const uint8_t* parameters = h + h264_frame_record::codec_specific_offset + 4;
    record.access_unit.resize(parameter_bytes + length);
    std::copy(parameters, parameters + parameter_bytes, record.access_unit.begin());
    record.slice_offsets.resize(slices);
    if (!read_exactly(stream, record.access_unit.data() + parameter_bytes, length) ||
        !read_exactly(stream, record.slice_offsets.data(), slices * 4)) {
        why = "the record's slice data cannot be read";
        return h264_record_status::unreadable;
    }
    for (uint32_t& offset : record.slice_offsets) {
        offset = read_u32(reinterpret_cast<const uint8_t*>(&offset));
        if (offset >= length) {
            why = "a slice offset (" + std::to_string(offset) + ") lies outside the " + std::to_string(length) +
                  " bytes of slice data";
            return h264_record_status::bad_field;
        }
    }

    record.alpha_width = 0;
    record.alpha_height = 0;
    record.alpha.clear();
    if (!has_alpha)
        return h264_record_status::ok;
    if (left < 8) {
        why = "the file ends before the record's alpha size";
        return h264_record_status::truncated;
    }
    std::array<uint8_t, 8> alpha_size{};
    if (!read_exactly(stream, alpha_size.data(), alpha_size.size())) {
        why = "the record's alpha size cannot be read";
        return h264_record_status::unreadable;
    }
    left -= 8;
    record.alpha_width = read_i32(&alpha_size[0]);
    record.alpha_height = read_i32(&alpha_size[4]);
    if (record.alpha_width <= 0 || record.alpha_height <= 0)
        return h264_record_status::ok;
    if (record.alpha_width > h264_frame_record::max_alpha_side ||
        record.alpha_height > h264_frame_record::max_alpha_side) {
        why = "the alpha plane claims " + std::to_string(record.alpha_width) + "x" +
              std::to_string(record.alpha_height) + " pixels, more than 16384 a side";
        return h264_record_status::bad_field;
    }
    const uint64_t alpha_bytes = static_cast<uint64_t>(record.alpha_width) * static_cast<uint64_t>(record.alpha_height);
    if (alpha_bytes > left) {
        why = "the alpha plane runs past the end of the file";
        return h264_record_status::truncated;
    }
    record.alpha.resize(alpha_bytes);
    if (!read_exactly(stream, record.alpha.data(), alpha_bytes)) {
        why = "the record's alpha plane cannot be read";
        return h264_record_status::unreadable;
    }
    return h264_record_status::ok;
}

} // namespace vesk::video
