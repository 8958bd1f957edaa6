// Feeds arbitrary bytes to the H.264 clip's frame-record reader, as a data file with the record at its
// start, with and without an alpha plane, and hands an accepted record's access unit to the pool's FFmpeg
// decoder. Nothing may crash, hang or allocate beyond the input: every length the record claims is checked
// against the file first, so an accepted record holds no more bytes than the file has.
#include "fuzz/fuzz_support.h"
#include "platform/nvidia/cuvid_decoder.h"
#include "vesk/video/h264_hw_decoder_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (vesk::fuzz::quiet_log("fuzz_h264_record"), true);
    (void)quiet;
    static platform::nvidia::cuvid_decoder decoder(
        platform::nvidia::cuvid_decoder_parameters{64, 64, 64, 64, platform::nvidia::cuvid_codec_h264, false});
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const bool has_alpha : {false, true}) {
        std::istringstream stream(bytes);
        vesk::video::h264_frame_record record;
        std::string why;
        const auto status = vesk::video::read_h264_frame_record(stream, 0, has_alpha, record, why);
        const size_t held = record.access_unit.size() + record.slice_offsets.size() * 4 + record.alpha.size();
        if (held > size + vesk::video::h264_frame_record::codec_specific_bytes)
            std::abort();
        if (status != vesk::video::h264_record_status::ok) {
            if (why.empty())
                std::abort();
            continue;
        }
        for (const uint32_t offset : record.slice_offsets)
            if (offset >= record.slice_data_length)
                std::abort();
        platform::nvidia::cuvid_frame frame;
        decoder.decode_picture(record.access_unit.data(), record.access_unit.size(), frame);
    }
    return 0;
}
