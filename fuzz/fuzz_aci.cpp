// Feeds arbitrary text, as an audio clip's .aci file beside a small .acd data file, to the audio clip
// decoder: open, the play range, seeking and the waveform overview. It may neither crash, hang nor allocate
// more than the data file could fill, whatever rate, channel count, frame count or sample size the text
// claims; an opened clip has every one of them set.
#include "fuzz/fuzz_support.h"
#include "vesk/audio/aci_media_file_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string& base_path()
{
    static std::string path;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_aci");
    std::string folder = (std::filesystem::temp_directory_path() / "fuzz_aci_XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        std::abort();
    base_path() = folder + "/clip";
    static const std::string kept = folder;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(kept, ec);
    });
    // 1000 stereo float frames of a ramp: enough for several waveform points and reads across the end.
    std::vector<float> samples(2000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % 200) / 100.0f - 1.0f;
    std::FILE* data = std::fopen((base_path() + ".acd").c_str(), "wb");
    if (data == nullptr)
        std::abort();
    std::fwrite(samples.data(), sizeof(float), samples.size(), data);
    std::fclose(data);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen((base_path() + ".aci").c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    vesk::audio::aci_media_file_decoder decoder;
    if (decoder.open_clip(base_path(), false)) {
        const vesk::audio::aci_format format = decoder.get_format();
        if (format.sample_rate == 0 || format.channels == 0 || format.frame_count <= 0 || format.bytes_per_sample == 0)
            std::abort();
        decoder.set_audio_in_point(format.frame_count / 3, true);
        decoder.set_audio_out_point(format.frame_count - 1, true);
        decoder.set_play_mode(2);
        decoder.seek_time(0.5);
        decoder.seek(0.75);
        decoder.set_frame(format.frame_count / 2, true);
        (void)decoder.get_frame(true);
        (void)decoder.get_position();
        (void)decoder.get_duration();
        (void)decoder.get_time();
        std::vector<uint8_t> buffer(64);
        (void)decoder.read_data_from_stream_file(buffer.data(), buffer.size());
    }
    for (double density : {1.0, 441.0}) {
        std::shared_ptr<vesk::media::audio_waveform> waveform;
        bool complete = false;
        vesk::audio::aci_media_file_decoder overview;
        if (overview.get_audio_waveform(base_path(), density, waveform, complete) &&
            (waveform == nullptr || waveform->samples.size() > 8000))
            std::abort();
    }
    return 0;
}
