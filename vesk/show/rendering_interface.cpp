#include "vesk/show/rendering_interface.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/media/pixel_format.h"
#include "vesk/show/show_data.h"
#include "vesk/show/state_xml.h"
#include "vesk/video/mp4_media_file_encoder.h"
#include "vesk/video/uncompressed_vci_encoder.h"

#include <algorithm>

namespace vesk::show {

namespace {

constexpr const char* rendering_source = "vesk/show/rendering_interface";

void rendering_write_int(std::ostream& out, const char* tag, int64_t value)
{
    out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

void rendering_write_time(std::ostream& out, const char* tag, const timing::time& value)
{
    out << "<" << tag << "> ";
    timing::write_time(out, value);
    out << " </" << tag << ">\n";
}

void rendering_read_time(std::istream& in, std::string& token, timing::time& value, const std::string& close)
{
    timing::read_time(in, value);
    state_xml::expect_close(in, token, close, rendering_source);
}

} // namespace

rendering_interface::rendering_interface() = default;

rendering_interface::~rendering_interface()
{
    // A job cut short still leaves a file that plays: the recording's info file or the MP4's trailer.
    stop_writer();
}

void rendering_interface::set_show_data(show_data* data)
{
    show_controller_module::set_show_data(data);
    if (data)
        sequences = &data->sequences;
}

bool rendering_interface::read_xml(std::istream& in)
{
    using state_xml::read_member;
    settings& s = render;
    const bool found = state_xml::read_element(
        in, "<rendering_interface>", "</rendering_interface>", rendering_source, [&](std::string& token) {
            if (token == "<output_resolution>") {
                s.output_width = state_xml::read_double(in, s.output_width);
                s.output_height = state_xml::read_double(in, s.output_height);
                state_xml::expect_close(in, token, "</output_resolution>", rendering_source);
            } else if (token == "<time_in>") {
                rendering_read_time(in, token, s.time_in, "</time_in>");
            } else if (token == "<time_out>") {
                rendering_read_time(in, token, s.time_out, "</time_out>");
            } else if (token == "<output_video_format>") {
                read_member(in, token, s.output_video_format, "</output_video_format>", rendering_source);
                if (s.output_video_format == 0)
                    s.output_video_format = 2;
            } else if (token == "<output_video_format_mp4_quality>") {
                // Read and not applied: the quality selector keeps its own entry.
                int32_t ignored = 0;
                read_member(in, token, ignored, "</output_video_format_mp4_quality>", rendering_source);
            } else if (token == "<sequence_id>") {
                read_member(in, token, s.sequence_id, "</sequence_id>", rendering_source);
            } else if (token == "<sub_sequence_id>") {
                read_member(in, token, s.sub_sequence_id, "</sub_sequence_id>", rendering_source);
            } else if (token == "<rendering_mode>") {
                read_member(in, token, s.rendering_mode, "</rendering_mode>", rendering_source);
            } else if (token == "<frame_rate>") {
                read_member(in, token, s.frame_rate, "</frame_rate>", rendering_source);
            } else if (token == "<msaa>") {
                read_member(in, token, s.msaa, "</msaa>", rendering_source);
            } else if (token == "<file_name>") {
                if (!state_xml::read_line_text(in, "</file_name>", s.file_name))
                    state_xml::expect_close(in, token, "</file_name>", rendering_source);
            }
        });
    if (found)
        call_update_callback(type::update_modules);
    return found;
}

void rendering_interface::write_xml(std::ostream& out) const
{
    const settings& s = render;
    out << "<rendering_interface>\n<output_resolution> ";
    state_xml::write_double(out, s.output_width);
    out << " ";
    state_xml::write_double(out, s.output_height);
    out << " </output_resolution>\n";
    rendering_write_time(out, "time_in", s.time_in);
    rendering_write_time(out, "time_out", s.time_out);
    rendering_write_int(out, "output_video_format", s.output_video_format);
    rendering_write_int(out, "output_video_format_mp4_quality", s.mp4_quality);
    rendering_write_int(out, "sequence_id", s.sequence_id);
    rendering_write_int(out, "sub_sequence_id", s.sub_sequence_id);
    rendering_write_int(out, "rendering_mode", s.rendering_mode);
    rendering_write_int(out, "frame_rate", s.frame_rate);
    rendering_write_int(out, "msaa", s.msaa);
    out << "<file_name>\n" << s.file_name << "\n</file_name>\n</rendering_interface>\n";
}

void rendering_interface::update()
{
    thin_call("update");
}

void rendering_interface::refresh_panel()
{
    thin_call("refresh_panel");
}

bool rendering_interface::start()
{
    stop_writer();
    const settings& s = render;
    const auto width = static_cast<int32_t>(s.output_width);
    const auto height = static_cast<int32_t>(s.output_height);
    const int64_t frames = s.time_out.total_frames() - s.time_in.total_frames() + 1;
    bool opened = false;
    if (s.output_video_format == 1) {
        vci_ = std::make_unique<video::uncompressed_vci_encoder>();
        opened = width > 0 && height > 0 && vci_->open(s.file_name, static_cast<int32_t>(media::pixel_format::bgr));
        if (opened) {
            vci_->frame_rate_ = s.frame_rate / 1000.0;
            vci_->expected_frame_count_ = static_cast<int32_t>(std::max<int64_t>(frames, 0));
            vci_->original_width_ = static_cast<uint32_t>(width);
            vci_->original_height_ = static_cast<uint32_t>(height);
        } else {
            vci_.reset();
        }
    } else if (s.output_video_format == 2) {
        mp4_ = std::make_unique<video::mp4_media_file_encoder>(s.file_name);
        video::mp4_encoding_parameters parameters;
        parameters.set_input_size(static_cast<uint32_t>(std::max(width, 0)),
                                  static_cast<uint32_t>(std::max(height, 0)));
        // H.264 in 4:2:0 wants even sides; the picture is scaled by at most one pixel.
        parameters.output_width = parameters.input_width & ~1u;
        parameters.output_height = parameters.input_height & ~1u;
        parameters.input_subtype = video::mp4_input_format::rgb32;
        parameters.set_frame_rate(s.frame_rate / 1000.0);
        opened = width >= 2 && height >= 2 && mp4_->configure(parameters) && mp4_->begin();
        if (!opened)
            mp4_.reset();
    }
    if (!opened) {
        log_error << log_module("show") << "Render to file: the file \"" << s.file_name << "\" cannot be written as "
                  << (s.output_video_format == 1   ? "a VCI recording"
                      : s.output_video_format == 2 ? "an MP4 file"
                                                   : "this output video format")
                  << " (" << width << " x " << height
                  << "); check the file name, its folder and the output size, then start again." << log_end();
        rendering = false;
        set_status(4);
        return false;
    }
    frame_count = 0;
    progress = 0.0;
    rendering = true;
    set_status(1);
    return true;
}

void rendering_interface::stop()
{
    rendering = false;
    stop_writer();
}

void rendering_interface::stop_writer()
{
    if (vci_) {
        vci_->stop();
        vci_->close();
        vci_.reset();
    }
    if (mp4_) {
        mp4_->finalize();
        mp4_.reset();
    }
    progress = 0.0;
    frame_count = 0;
}

bool rendering_interface::is_panel_visible() const
{
    return false;
}

void rendering_interface::set_panel_visible(bool)
{
    thin_call("set_panel_visible");
}

} // namespace vesk::show
