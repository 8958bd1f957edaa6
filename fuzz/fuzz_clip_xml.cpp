// The clip and layer readers (<lc_v4> and the older clip layouts with their keys, clip states and composers;
// <layer> with its clip lists) on any text: reading must not crash, hang or allocate without bound, and
// whatever was read must write and read again.
#include "fuzz/fuzz_support.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_container_xml.h"
#include "vesk/show/layer_xml.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_clip_xml");
    // Passwords in the input are sealed under a key of the fuzzer's own, never the user's.
    static std::string folder = (std::filesystem::temp_directory_path() / "fuzz_clip_xml_key_XXXXXX").string();
    if (::mkdtemp(folder.data()) != nullptr) {
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The first byte picks the reader, so both see the whole remaining text.
    const bool as_layer = size > 0 && (data[0] & 1) != 0;
    std::ostringstream out;
    if (as_layer) {
        vesk::show::layer target("fuzz", nullptr);
        std::istringstream in(text.substr(1));
        vesk::show::read_layer(in, target);
        vesk::show::write_layer(out, target);
        vesk::show::layer again("fuzz", nullptr);
        std::istringstream reread(out.str());
        vesk::show::read_layer(reread, again);
    } else {
        vesk::show::layer_container clip;
        std::istringstream in(size > 0 ? text.substr(1) : text);
        vesk::show::read_layer_container(in, clip);
        // Evaluate what was read, as the render would.
        for (const auto& [id, parameter] : clip.parameters)
            clip.apply_keyframe_parameter(parameter, clip.start + clip.duration);
        vesk::show::write_layer_container(out, clip);
        vesk::show::layer_container again;
        std::istringstream reread(out.str());
        vesk::show::read_layer_container(reread, again);
    }
    return 0;
}
