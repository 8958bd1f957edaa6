#include "vesk/video/uncompressed_vci_encoder.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/video/vci_info.h"

#include <algorithm>
#include <fstream>
#include <iostream>

namespace vesk::video {

namespace {

constexpr uint64_t data_file_limit = uint64_t{1} << 31;

std::string directory_of(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string base_name_of(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

uncompressed_vci_encoder::~uncompressed_vci_encoder()
{
    close();
}

uint64_t uncompressed_vci_encoder::frame_size() const
{
    return vci_frame_size(pixel_format_, width_, height_);
}

bool uncompressed_vci_encoder::open(const std::string& path, int32_t pixel_format)
{
    close();
    if (path.empty()) {
        log_warning << "uncompressed_vci_encoder - Cannot write to output file : ouput_filename is empty" << log_end();
        return false;
    }
    info_path_ = path;
    directory_ = directory_of(path);
    base_name_ = base_name_of(path);
    pixel_format_ = pixel_format;
    stopped_ = false;
    is_valid_ = true;
    return true;
}

bool uncompressed_vci_encoder::write_frame(int32_t width, int32_t height, const void* data, uint32_t data_size,
                                           bool direct)
{
    VESK_ASSERT(is_valid_);
    if (!is_valid_ || width <= 0 || height <= 0 || data == nullptr)
        return false;
    if (frames_written_ == 0 || width_ == 0 || height_ == 0) {
        frame_sizes_.clear();
        width_ = width;
        height_ = height;
        frames_per_file_ = vci_frames_per_data_file(frame_size());
        write_info_file();
        file_index_ = 0;
        if (!new_data_file())
            return false;
    } else if (width != width_ || height != height_) {
        // Writing it at the first frame's size would read past the caller's buffer or cut the picture.
        log_error << log_module("video.recording") << "uncompressed_vci_encoder::write_frame : a frame of " << width
                  << " x " << height << " reached the recording " << info_path_ << " of " << width_ << " x " << height_
                  << "; it is not written. Record every frame at one size." << log_end();
        return false;
    }

    if (data_size > 0) {
        if (data_file_.tell(true) + data_size >= data_file_limit) {
            ++file_index_;
            if (!new_data_file())
                return false;
        }
        frame_sizes_.push_back(data_size);
        if (direct)
            data_file_.write_direct(data, data_size);
        else
            data_file_.write(data, data_size);
    } else {
        const uint64_t size = frame_size();
        if (size == 0) {
            log_error << log_module("video.recording") << "uncompressed_vci_encoder::write_frame : pixel format "
                      << pixel_format_ << " cannot be recorded into " << info_path_
                      << "; record in BGR, BGRA, YV12 or another uncompressed format." << log_end();
            return false;
        }
        if (frames_per_file_ > 0 && frames_written_ / frames_per_file_ != file_index_) {
            file_index_ = frames_written_ / frames_per_file_;
            if (!new_data_file())
                return false;
        }
        if (direct && size <= UINT32_MAX)
            data_file_.write_direct(data, static_cast<uint32_t>(size));
        else
            data_file_.write(data, size);
    }
    ++frames_written_;
    return true;
}

bool uncompressed_vci_encoder::new_data_file()
{
    if (file_index_ < 0)
        return false;
    const std::string name = directory_ + "/" + base_name_ + std::to_string(file_index_) + ".vcd";
    if (is_valid_) {
        if (data_file_.is_open()) {
            data_file_.flush();
            data_file_.close();
            data_file_.clear();
        }
        write_info_file();
    }
    data_file_.close();
    data_file_.clear();

    const uint64_t size = frame_size();
    uint32_t flags = system::file_flag_overlapped;
    if (size > 0 && size % system::cluster_size == 0)
        flags |= system::file_flag_no_buffering;
    else if (frames_written_ == 0)
        std::cout << "Disabling NO_BUFFERING_FLAG, not sector aligned" << std::endl;
    data_file_.open(name, 2 | system::append_mode, flags);
    if (size < static_cast<uint64_t>(buffer_size_))
        data_file_.set_buffer_size(static_cast<uint64_t>(buffer_size_));
    else if (frames_written_ == 0)
        std::cout << "Disable internal buffering, buffer too small" << std::endl;
    std::cout << "New vcd - frame = " << frames_written_ << " / " << expected_frame_count_ << std::endl;

    if (!data_file_.is_open()) {
        is_valid_ = false;
        log_error << "Qel Video codec: Open write file failed\n " << name << log_end();
        return false;
    }
    const uint64_t frames = expected_frame_count_ > 0 ? std::min<uint64_t>(static_cast<uint64_t>(frames_per_file_),
                                                                           static_cast<uint64_t>(expected_frame_count_))
                                                      : 0;
    preallocated_ = frames * size;
    data_file_.set_file_size(preallocated_);
    data_file_.set_position(0);
    return true;
}

void uncompressed_vci_encoder::write_info_file()
{
    std::ofstream out(info_path_, std::ios::out | std::ios::trunc);
    if (!out)
        return;
    vci_info info;
    info.vci_type = static_cast<int32_t>(video::vci_type::uncompressed);
    // Once the recording has stopped, no more frames come: the file announces what the data files hold.
    const int32_t announced = stopped_ ? frames_written_ : std::max(expected_frame_count_, frames_written_);
    if (stopped_)
        info.vcd_count = file_index_ >= 0 ? file_index_ + 1 : 0;
    else
        info.vcd_count = frames_per_file_ > 0 ? (announced + frames_per_file_ - 1) / frames_per_file_ : 1;
    info.video_format = pixel_format_;
    info.video_width = width_;
    info.video_height = height_;
    info.frame_count = announced;
    info.original_video_width = static_cast<int32_t>(original_width_);
    info.original_video_height = static_cast<int32_t>(original_height_);
    info.video_max_block_length = frames_per_file_;
    info.file_path = directory_;
    info.base_name = base_name_;
    info.frame_rate = frame_rate_;
    info.color_info = chromaticities_;
    if (has_split_) {
        auto split = std::make_shared<vci_split_parameters>();
        split->video_width = split_[0];
        split->video_height = split_[1];
        split->stream_width = split_[2];
        split->stream_height = split_[3];
        split->stream_start_x = split_[4];
        split->stream_start_y = split_[5];
        info.set_split_parameters(split);
    }
    info.write(out);
}

void uncompressed_vci_encoder::stop()
{
    if (!is_valid_)
        return;
    if (data_file_.is_open()) {
        // Taken before the flush, which pads a last partial cluster.
        const uint64_t written = data_file_.tell(true);
        data_file_.flush();
        // The file keeps its preallocated size; only padding past both the frames and that size goes.
        const uint64_t keep = std::max(preallocated_, written);
        if (data_file_.size() > keep)
            data_file_.set_file_size(keep);
        data_file_.close();
        data_file_.clear();
    }
    stopped_ = true;
    write_info_file();
}

void uncompressed_vci_encoder::close()
{
    if (is_valid_) {
        if (data_file_.is_open()) {
            const uint64_t written = data_file_.tell(true); // before the flush pads the last cluster
            data_file_.flush();
            if (written < data_file_.size())
                data_file_.set_file_size(written);
            data_file_.close();
            data_file_.clear();
        }
        stopped_ = true;
        write_info_file();
    }
    data_file_.close();
    data_file_.clear();
    frame_sizes_.clear();
    buffer_size_ = default_buffer_size;
    info_path_.clear();
    directory_.clear();
    base_name_.clear();
    frames_written_ = 0;
    frames_per_file_ = 0;
    file_index_ = -1;
    frame_rate_ = default_frame_rate;
    width_ = height_ = 0;
    expected_frame_count_ = 0;
    pixel_format_ = -1;
    has_split_ = false;
    is_valid_ = false;
    stopped_ = false;
}

void uncompressed_vci_encoder::set_buffer_size(int32_t bytes)
{
    buffer_size_ = bytes;
    if (is_valid_ && data_file_.is_open())
        data_file_.set_buffer_size(static_cast<uint64_t>(bytes > 0 ? bytes : 0));
}

} // namespace vesk::video
