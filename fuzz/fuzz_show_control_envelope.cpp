// Feeds arbitrary bytes to show control's reader as one message. Nothing may crash; every applied event is
// one of the show's controls, a cue or a maintenance control (never an identifier computed past its block);
// no reply or log line holds a word of the maintenance word's form other than through "MAINTENANCE".
#include "fuzz/fuzz_support.h"
#include "products/sorvel/app/show_control.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_show_control_envelope");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string message(reinterpret_cast<const char*>(data), size);
    const std::string word = "3E7A1D5C_B02F_4A96_8C1E_D4F0A27B93E6";
    sorvel::show_control_hooks hooks;
    hooks.send_reply = [&](const std::string& text) {
        if (text.find(word) != std::string::npos)
            std::abort();
    };
    hooks.apply = [](vesk::vglui::event& e) {
        const bool show = e.id >= 20000000 && e.id < 20025000;
        const bool own = e.id == 0 || e.id == 16 || e.id == 242 || e.id == 274 || e.id == 327 || e.id == 329 ||
                         e.id == 10003024 || e.id == 10003033 || e.id == 10003083 || e.id == 10113768;
        if (!show && !own)
            std::abort();
    };
    hooks.computer_data = [] { return std::string("<computer_data/>"); };
    const sorvel::show_control_result result = sorvel::run_show_control_message(message, word, hooks);
    if (result.replies < 0 || result.events < 0 || size_t(result.replies + result.events) > size)
        std::abort();
    return 0;
}
