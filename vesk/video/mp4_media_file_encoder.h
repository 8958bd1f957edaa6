#pragma once

// mp4_media_file_encoder: what a user holds to render into an ".mp4" file: the encoder and the file name.
// Each operation logs a failure's message at ERROR under "global" and answers false. begin, encode_frame
// and finalize answer true when nothing is configured.
//
// Order: configure (a new encoder each time; the old one is finished and destroyed), begin, encode_frame per
// frame (all frames of the input size), finalize.
//
// Threads: one thread drives it.

#include "vesk/video/mp4_encoding_parameters.h"
#include "vesk/video/wmf_mp4_encoder.h"

#include <memory>
#include <string>

namespace vesk::video {

class mp4_media_file_encoder {
public:
    using encoding_parameters = mp4_encoding_parameters;

    explicit mp4_media_file_encoder(std::string file_name);

    bool configure(const encoding_parameters& parameters);
    bool begin();
    // pixels: input width x height in the input format, tightly packed, rows top to bottom.
    bool encode_frame(const uint8_t* pixels, uint32_t width, uint32_t height);
    template <class Picture>
    bool encode_frame(const Picture& frame)
    {
        return encode_frame(reinterpret_cast<const uint8_t*>(frame.data()), static_cast<uint32_t>(frame.width()),
                            static_cast<uint32_t>(frame.height()));
    }
    bool finalize();

    const std::string& file_name() const { return file_name_; }
    const wmf_mp4_encoder* encoder() const { return encoder_.get(); }

private:
    std::unique_ptr<wmf_mp4_encoder> encoder_;
    std::string file_name_;
};

} // namespace vesk::video
