#include "vesk/video/vci_info.h"

#include "vesk/color/chromaticities.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/media/pixel_format.h"

#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>

namespace vesk::video {

namespace {

constexpr const char* log_module_name = "video.clip";

std::string close_tag(const std::string& tag)
{
    return "</" + tag + ">";
}

// Reads one token and reports it when it is not the closing tag of tag; reading goes on either way.
void read_close_tag(std::istream& in, const std::string& tag)
{
    std::string token;
    in >> token;
    const std::string closing_tag = token;
    assert_check(close_tag(tag) == closing_tag, "get_close_tag( tag) == closing_tag", __FILE__, __LINE__, nullptr);
}

template <class T>
void read_simple(std::istream& in, const std::string& tag, T& value)
{
    in >> value;
    read_close_tag(in, tag);
}

template <class T>
void write_simple(std::ostream& out, const std::string& tag, const T& value)
{
    out << "<" << tag << ">\n" << value << "\n" << close_tag(tag) << "\n";
}

// Integers are written as unsigned decimal numbers.
void write_int(std::ostream& out, const std::string& tag, int32_t value)
{
    write_simple(out, tag, static_cast<uint32_t>(value));
}

// The rest of the current line after leading blanks.
void read_line_value(std::istream& in, const std::string& tag, std::string& value)
{
    in >> std::ws;
    std::getline(in, value);
    read_close_tag(in, tag);
}

// Bytes left between the read position and the end of the stream; the largest value when the stream cannot
// tell (then the checked reads still catch a short block).
uint64_t bytes_left(std::istream& in)
{
    const std::streampos here = in.tellg();
    if (here == std::streampos(-1))
        return std::numeric_limits<uint64_t>::max();
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.clear();
    in.seekg(here);
    if (end == std::streampos(-1) || end < here)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(end - here);
}

void skip_one_byte(std::istream& in)
{
    in.get();
}

uint64_t read_le64(const unsigned char* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

void write_le64(std::ostream& out, uint64_t value)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    out.write(reinterpret_cast<const char*>(bytes), 8);
}

// Reads the frame offsets of count entries as a raw block; false (offsets emptied) when the stream cannot
// hold them or the block is short.
bool read_offsets(std::istream& in, uint64_t count, std::vector<uint64_t>& offsets)
{
    offsets.clear();
    const uint64_t left = bytes_left(in);
    if (count > left / 8) {
        log_error << log_module(log_module_name) << "vci_h264_info::read : the clip information announces " << count
                  << " frame offsets but only " << left
                  << " bytes follow; the clip is read without frames. Convert the clip again." << log_end();
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(count) * 8);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<uint64_t>(in.gcount()) != bytes.size()) {
        log_error << log_module(log_module_name) << "vci_h264_info::read : the frame offsets end after " << in.gcount()
                  << " of " << bytes.size() << " bytes; the clip is read without frames. Convert the clip again."
                  << log_end();
        return false;
    }
    offsets.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < offsets.size(); ++i)
        offsets[i] = read_le64(bytes.data() + i * 8);
    return true;
}

bool read_format_block(std::istream& in, std::array<uint8_t, vci_h264_info::format_size>& format)
{
    std::array<uint8_t, vci_h264_info::format_size> block{};
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (static_cast<size_t>(in.gcount()) != block.size()) {
        log_error << log_module(log_module_name) << "vci_h264_info::read : the format block ends after " << in.gcount()
                  << " of 64 bytes; the clip has no picture size. Convert the clip again." << log_end();
        return false;
    }
    format = block;
    return true;
}

int32_t type_from_word(const std::string& word)
{
    if (word == "uncompressed")
        return static_cast<int32_t>(vci_type::uncompressed);
    if (word == "h264")
        return static_cast<int32_t>(vci_type::h264);
    if (word == "h264_alpha")
        return static_cast<int32_t>(vci_type::h264_alpha);
    if (word == "aci")
        return static_cast<int32_t>(vci_type::aci);
    return 0;
}

bool is_h264(int32_t type)
{
    return type == static_cast<int32_t>(vci_type::h264) || type == static_cast<int32_t>(vci_type::h264_alpha);
}

} // namespace

std::string vci_type_name(int32_t type)
{
    switch (type) {
    case static_cast<int32_t>(vci_type::uncompressed): return "uncompressed";
    case static_cast<int32_t>(vci_type::h264): return "h264";
    case static_cast<int32_t>(vci_type::h264_alpha): return "h264_alpha";
    case static_cast<int32_t>(vci_type::aci): return "aci";
    default: return "unknown";
    }
}

// ---- vci_split_parameters

std::istream& vci_split_parameters::read(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<vci_split_parameters>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    struct field {
        const char* tag;
        int32_t* value;
    };
    const field fields[] = {{"video_width", &video_width},       {"video_height", &video_height},
                            {"stream_width", &stream_width},     {"stream_height", &stream_height},
                            {"stream_start_x", &stream_start_x}, {"stream_start_y", &stream_start_y}};
    while (in >> token && token != "</vci_split_parameters>") {
        for (const field& f : fields)
            if (token == std::string("<") + f.tag + ">")
                read_simple(in, f.tag, *f.value);
    }
    assert_check(token == "</vci_split_parameters>", "token == \"</vci_split_parameters>\"", __FILE__, __LINE__,
                 nullptr);
    return in;
}

std::ostream& vci_split_parameters::write(std::ostream& out) const
{
    out << "<vci_split_parameters>\n";
    write_int(out, "video_width", video_width);
    write_int(out, "video_height", video_height);
    write_int(out, "stream_width", stream_width);
    write_int(out, "stream_height", stream_height);
    write_int(out, "stream_start_x", stream_start_x);
    write_int(out, "stream_start_y", stream_start_y);
    out << "</vci_split_parameters>\n";
    return out;
}

// ---- vci_h264_info

int32_t vci_h264_info::format_int(size_t offset) const
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | format[offset + static_cast<size_t>(i)];
    return static_cast<int32_t>(value);
}

void vci_h264_info::set_format_int(size_t offset, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        format[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

void vci_h264_info::set_display_area(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    set_format_int(display_left_offset, left);
    set_format_int(display_top_offset, top);
    set_format_int(display_right_offset, right);
    set_format_int(display_bottom_offset, bottom);
}

std::istream& vci_h264_info::read(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<h264_info>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    frame_offsets.clear();
    uint64_t count = 0;
    while (in >> token && token != "</h264_info>") {
        if (token == "<format>") {
            skip_one_byte(in);
            if (!read_format_block(in, format))
                break;
            in >> token;
            assert_check(token == "</format>", "token == \"</format>\"", __FILE__, __LINE__, nullptr);
        } else if (token == "<num_frames>") {
            read_simple(in, "num_frames", count);
            // The count sizes memory before any offset is read: it is checked against the bytes that follow
            // when the offsets are read, not trusted here.
        } else if (token == "<frame_offsets>") {
            if (!assert_check(count != 0, "num_frames != 0", __FILE__, __LINE__, nullptr))
                continue;
            skip_one_byte(in);
            if (!read_offsets(in, count, frame_offsets))
                break;
            in >> token;
            assert_check(token == "</frame_offsets>", "token == \"</frame_offsets>\"", __FILE__, __LINE__, nullptr);
        }
    }
    assert_check(token == "</h264_info>", "token == \"</h264_info>\"", __FILE__, __LINE__, nullptr);
    return in;
}

std::ostream& vci_h264_info::write(std::ostream& out) const
{
    out << "<h264_info>\n";
    out << "<format>\n";
    out.write(reinterpret_cast<const char*>(format.data()), static_cast<std::streamsize>(format.size()));
    out << "</format>\n";
    write_simple(out, "num_frames", static_cast<uint64_t>(frame_offsets.size()));
    out << "<frame_offsets>\n";
    for (uint64_t offset : frame_offsets)
        write_le64(out, offset);
    out << "</frame_offsets>\n";
    out << "</h264_info>\n";
    return out;
}

// ---- vci_info

vci_info::vci_info() : color_info(color::chromaticities::from_primaries(color::primaries::rec_709)) {}

int32_t vci_info::get_video_width() const
{
    return h264_info ? h264_info->display_right() - h264_info->display_left() : video_width;
}

int32_t vci_info::get_video_height() const
{
    return h264_info ? h264_info->display_bottom() - h264_info->display_top() : video_height;
}

int32_t vci_info::get_frame_count() const
{
    if (!h264_info)
        return frame_count;
    const size_t count = h264_info->frame_offsets.size();
    return count > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                            : static_cast<int32_t>(count);
}

std::ostream& vci_info::write_color_info(std::ostream& out, const std::string& tag) const
{
    out << "<" << tag << ">\n";
    const color::primaries known = color::primaries_from_chromaticities(color_info);
    if (known != color::primaries::unknown)
        write_simple(out, "primaries", color::primaries_to_string(known));
    else
        color_info.write(out);
    out << close_tag(tag) << "\n";
    return out;
}

std::istream& vci_info::read_color_info(std::istream& in, const std::string& tag)
{
    std::string current;
    const std::string end_tag = close_tag(tag);
    while (current != end_tag) {
        const std::streampos start = in.tellg();
        if (!(in >> current))
            break;
        if (current == "<primaries>") {
            std::string name;
            in >> name;
            read_close_tag(in, "primaries");
            const color::primaries p = color::primaries_from_string(name);
            if (p != color::primaries::unknown) {
                color_info = color::chromaticities::from_primaries(p);
            } else {
                assert_check(false, "primaries::unknown != P", __FILE__, __LINE__, nullptr);
                log_warning << "Unknown colorspace enum : " << static_cast<uint32_t>(static_cast<int32_t>(p))
                            << ". Will use default instead" << log_end();
                color_info = color::chromaticities::from_primaries(color::primaries::rec_709);
            }
            if (!(in >> current))
                break;
        } else {
            in.clear();
            in.seekg(start);
            const std::streampos before = in.tellg();
            color_info.read(in);
            std::ostringstream text;
            color_info.write(text);
            log_warning << "Custom chromaticities were found : [" << text.str() << "]" << log_end();
            if (in.tellg() == before) {
                // Not a chromaticities element either: pass the token over so the loop moves on.
                in >> current;
                if (!in)
                    break;
                continue;
            }
            if (!(in >> current))
                break;
        }
    }
    return in;
}

std::istream& vci_info::read(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    in >> token;
    if (token != "<vci_info>") {
        in.clear();
        in.seekg(start);
        read_version1(in);
        original_video_width = get_video_width();
        original_video_height = get_video_height();
        return in;
    }
    color_info = color::chromaticities::from_primaries(color::primaries::rec_601_525);
    struct int_field {
        const char* tag;
        int32_t* value;
    };
    const int_field int_fields[] = {{"frame_count", &frame_count},
                                    {"vcd_count", &vcd_count},
                                    {"video_width", &video_width},
                                    {"video_height", &video_height},
                                    {"original_video_width", &original_video_width},
                                    {"original_video_height", &original_video_height},
                                    {"video_max_block_length", &video_max_block_length},
                                    {"video_format", &video_format}};
    while (in >> token && token != "</vci_info>") {
        if (token == "<vci_version>") {
            read_simple(in, "vci_version", vci_version);
        } else if (token == "<vci_type>") {
            std::string word;
            in >> word;
            read_close_tag(in, "vci_type");
            const int32_t type = type_from_word(word);
            if (type == 0) {
                const std::string message = "Unrecognized codec type : '" + word + "'";
                assert_check(false, "false", __FILE__, __LINE__, message.c_str());
            } else {
                vci_type = type;
                if (is_h264(type))
                    vcd_count = 1;
            }
        } else if (token == "<color_info>") {
            read_color_info(in, "color_info");
        } else if (token == "<frame_rate>") {
            read_simple(in, "frame_rate", frame_rate);
        } else if (token == "<video_split_parameters>") {
            auto split = std::make_shared<vci_split_parameters>();
            set_split_parameters(split);
            split->read(in);
            read_close_tag(in, "video_split_parameters");
        } else if (token == "<file_path>") {
            read_line_value(in, "file_path", file_path);
        } else if (token == "<base_name>") {
            read_line_value(in, "base_name", base_name);
        } else if (token == "<codec_specific>") {
            if (is_h264(vci_type)) {
                auto info = std::make_shared<vci_h264_info>();
                info->read(in);
                set_h264_info(info);
            }
            in >> token;
            assert_check(token == "</codec_specific>", "token == \"</codec_specific>\"", __FILE__, __LINE__, nullptr);
        } else {
            for (const int_field& f : int_fields)
                if (token == std::string("<") + f.tag + ">") {
                    read_simple(in, f.tag, *f.value);
                    break;
                }
        }
    }
    assert_check(token == "</vci_info>", "token == \"</vci_info>\"", __FILE__, __LINE__, nullptr);
    if (original_video_width < 1)
        original_video_width = get_video_width();
    if (original_video_height < 1)
        original_video_height = get_video_height();
    return in;
}

std::istream& vci_info::read_version1(std::istream& in)
{
    std::streampos mark = in.tellg();
    std::string token;
    int32_t type = static_cast<int32_t>(vci_type::uncompressed);
    in >> token;
    if (token != "<vci_type>") {
        in.clear();
        in.seekg(mark);
    } else {
        std::string word;
        in >> word;
        type = type_from_word(word);
        if (type == 0) {
            in.clear();
            in.seekg(mark);
            return in;
        }
        in >> token;
        if (token != "</vci_type>") {
            in.clear();
            in.seekg(mark);
            return in;
        }
    }
    vci_type = type;

    mark = in.tellg();
    in >> token;
    if (token == "<vcd_count>") {
        in >> vcd_count >> token;
        assert_check(token == "</vcd_count>", "token == \"</vcd_count>\"", __FILE__, __LINE__, nullptr);
    } else {
        in.clear();
        in.seekg(mark);
    }

    if (type == static_cast<int32_t>(vci_type::uncompressed)) {
        in >> video_format >> video_width >> video_height >> frame_count >> video_max_block_length;
        std::string line;
        for (int i = 0; i < 3; ++i)
            std::getline(in, line);
        int32_t has_split = 0;
        in >> has_split;
        if (!in.eof() && in && has_split != 0) {
            auto split = std::make_shared<vci_split_parameters>();
            in >> split->video_width >> split->video_height >> split->stream_width >> split->stream_height >>
                split->stream_start_x >> split->stream_start_y;
            set_split_parameters(split);
        }
        while (in && !in.eof()) {
            bool found = false;
            for (int i = 0; i < 2 && in >> token; ++i)
                if (token.find("<frame_rate>") != std::string::npos) {
                    found = true;
                    break;
                }
            if (!found)
                continue;
            double rate = 0.0;
            in >> rate >> token;
            if (rate > 0.0)
                frame_rate = rate;
            break;
        }
    } else if (is_h264(type)) {
        auto info = std::make_shared<vci_h264_info>();
        set_h264_info(info);
        skip_one_byte(in);
        if (read_format_block(in, info->format)) {
            // The rest of the stream is the offsets; a partial tail is dropped. Growth follows the bytes that
            // are really there, so a damaged file cannot make the reader allocate beyond its own size.
            std::vector<char> chunk(16384);
            while (in) {
                in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                const size_t got = static_cast<size_t>(in.gcount());
                for (size_t i = 0; i + 8 <= got; i += 8)
                    info->frame_offsets.push_back(read_le64(reinterpret_cast<const unsigned char*>(chunk.data() + i)));
                if (got < chunk.size())
                    break;
            }
        }
        std::cout << "\tNum frames :        " << info->frame_offsets.size() << std::endl;
        video_width = get_video_width();
        video_height = get_video_height();
        frame_count = get_frame_count();
    } else if (type == static_cast<int32_t>(vci_type::aci)) {
        while (in && !in.eof()) {
            if (!(in >> token))
                break;
            if (token == "<frame_count>") {
                in >> frame_count >> token;
                assert_check(token == std::string("</frame_count>"), "token == ::std::string( \"</frame_count>\" )",
                             __FILE__, __LINE__, nullptr);
            } else if (token == "<frame_rate>") {
                in >> frame_rate >> token;
                assert_check(token == std::string("</frame_rate>"), "token == ::std::string( \"</frame_rate>\" )",
                             __FILE__, __LINE__, nullptr);
            }
        }
    }
    in.clear();
    return in;
}

std::ostream& vci_info::write(std::ostream& out) const
{
    out << "<vci_info>\n";
    write_simple(out, "vci_type", vci_type_name(vci_type));
    write_simple(out, "vci_version", vci_version);
    write_color_info(out, "color_info");
    if (vci_type == static_cast<int32_t>(video::vci_type::uncompressed)) {
        write_int(out, "vcd_count", vcd_count);
        write_int(out, "video_format", video_format);
        write_int(out, "video_width", get_video_width());
        write_int(out, "video_height", get_video_height());
        write_int(out, "original_video_width", original_video_width);
        write_int(out, "original_video_height", original_video_height);
        write_int(out, "frame_count", get_frame_count());
        write_int(out, "video_max_block_length", video_max_block_length);
        write_simple(out, "file_path", file_path);
        write_simple(out, "base_name", base_name);
        write_simple(out, "frame_rate", frame_rate);
        if (split_parameters) {
            out << "<video_split_parameters>\n";
            split_parameters->write(out);
            out << "\n</video_split_parameters>\n";
        }
    } else if (is_h264(vci_type)) {
        write_int(out, "vcd_count", vcd_count);
        write_int(out, "original_video_width", original_video_width);
        write_int(out, "original_video_height", original_video_height);
        write_simple(out, "frame_rate", frame_rate);
        out << "<codec_specific>\n";
        if (h264_info)
            h264_info->write(out);
        out << "\n</codec_specific>\n";
    } else if (vci_type == static_cast<int32_t>(video::vci_type::aci)) {
        write_int(out, "frame_count", get_frame_count());
        write_simple(out, "frame_rate", frame_rate);
    }
    out << "</vci_info>\n";
    return out;
}

// ---- data files

uint64_t vci_frame_size(int32_t format, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const auto w = static_cast<uint64_t>(width);
    const auto h = static_cast<uint64_t>(height);
    using media::pixel_format;
    switch (static_cast<pixel_format>(format)) {
    case pixel_format::bgr:
    case pixel_format::rgb: return 3 * w * h;
    case pixel_format::yv12: return w * h + 2 * (w / 2) * (h / 2);
    case pixel_format::ya14: return w * h + 3 * (w / 2) * (h / 2);
    case pixel_format::uyvy:
    case pixel_format::uyvyt:
    case pixel_format::ya16: return 2 * w * h;
    case pixel_format::bgra:
    case pixel_format::ya16f: return 4 * w * h;
    case pixel_format::bgra64:
    case pixel_format::rgba64f: return 8 * w * h;
    case pixel_format::bgr48:
    case pixel_format::rgb48f: return 6 * w * h;
    default: return 0;
    }
}

int32_t vci_frames_per_data_file(uint64_t frame_size)
{
    if (frame_size == 0)
        return 0;
    const uint64_t frames = (uint64_t{1} << 31) / frame_size;
    return frames > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                               : static_cast<int32_t>(frames);
}

std::string vci_data_file_path(const std::string& info_path, int32_t index)
{
    const size_t slash = info_path.find_last_of("/\\");
    const size_t dot = info_path.find_last_of('.');
    const std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                                 ? info_path.substr(0, dot)
                                 : info_path;
    return stem + std::to_string(index) + ".vcd";
}

} // namespace vesk::video
