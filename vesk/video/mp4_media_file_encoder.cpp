#include "vesk/video/mp4_media_file_encoder.h"

#include "vesk/core/log_stream.h"

namespace vesk::video {

namespace {

bool report(const wmf_mp4_encoder::result& outcome)
{
    if (!outcome.failed())
        return true;
    log_error << log_module("global") << outcome.message << log_end();
    return false;
}

} // namespace

mp4_media_file_encoder::mp4_media_file_encoder(std::string file_name) : file_name_(std::move(file_name)) {}

bool mp4_media_file_encoder::configure(const encoding_parameters& parameters)
{
    encoder_.reset();
    encoder_ = std::make_unique<wmf_mp4_encoder>(file_name_);
    return report(encoder_->configure(parameters));
}

bool mp4_media_file_encoder::begin()
{
    return !encoder_ || report(encoder_->begin());
}

bool mp4_media_file_encoder::encode_frame(const uint8_t* pixels, uint32_t width, uint32_t height)
{
    return !encoder_ || report(encoder_->encode_frame(pixels, width, height));
}

bool mp4_media_file_encoder::finalize()
{
    return !encoder_ || report(encoder_->finalize());
}

} // namespace vesk::video
