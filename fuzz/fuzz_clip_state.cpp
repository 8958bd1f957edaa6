// The clip state's reader (<cs2>, the oldest <container_state> and every nested element) on any text: reading
// must not crash, hang or allocate without bound, and whatever was read must write and read again.
#include "fuzz/fuzz_support.h"
#include "vesk/show/container_state.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_clip_state");
    // Passwords in the input are sealed under a key of the fuzzer's own, never the user's.
    static std::string folder = (std::filesystem::temp_directory_path() / "fuzz_clip_state_key_XXXXXX").string();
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
    std::istringstream in(text);
    vesk::show::container_state state;
    vesk::show::read_container_state(in, state, "fuzz");
    if (state.color_correction == nullptr)
        __builtin_trap();
    std::ostringstream out;
    vesk::show::write_container_state(out, state);
    std::istringstream again(out.str());
    vesk::show::container_state reread;
    vesk::show::read_container_state(again, reread, "fuzz");
    return 0;
}
