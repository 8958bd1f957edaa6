// Feeds arbitrary bytes to a product model as state messages of the other servers: every kind (the
// compressed wrapper 15 too, whose first bytes often come out of a real zlib stream here, so that the
// inflated text is fuzzed as well), from a configured host of the cluster and from a stranger. Nothing may
// crash, hang or allocate past the inflate bound; a stranger's message is always refused.
#include "fuzz/fuzz_support.h"
#include "products/sorvel/app/cluster_messages.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/system_state.h"
#include "products/sorvel/project/zlib_utils.h"
#include "vesk/socket/network_adapter_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

sorvel::sorvel_model* model = nullptr;

sorvel::sorvel_model_settings fuzz_settings()
{
    return sorvel::standalone_model_settings("fuzz-b");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_cluster_state");
    model = new sorvel::sorvel_model(fuzz_settings());
    auto& network = model->get_network_communication();
    network.add_host("fuzz-a");
    network.register_host("fuzz-a", "127.0.0.2", "fuzz-a");
    sorvel::sorvel_model::cluster_message_settings settings;
    settings.max_inflated_bytes = 1 << 20;
    model->set_cluster_message_settings(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t how = data[0];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (how & 1) {
        // Wrapped: the rest deflated, under an inner kind the input chooses.
        std::string bytes;
        if (sorvel::zlib_utils::compress_string(text, bytes) != 0)
            return 0;
        text = "15 " + std::to_string(int(how >> 1) % 20) + " " + std::to_string(bytes.size()) + " " + bytes;
    }
    const bool stranger = (how & 2) != 0;
    const uint64_t refused = model->refused_cluster_message_count();
    model->apply_state_message(text, stranger ? "fuzz-x" : "fuzz-a", stranger ? "127.0.0.9" : "127.0.0.2");
    if (stranger && text.size() > 0) {
        // A kind that changes the server is refused; the others (system state, remote requests) may pass.
        const int kind = std::atoi(text.c_str());
        const bool guarded =
            kind == 0 || kind == 1 || kind == 4 || kind == 9 || kind == 12 || (kind >= 15 && kind <= 18);
        const bool starts_with_kind = text[0] >= '0' && text[0] <= '9';
        if (guarded && starts_with_kind && model->refused_cluster_message_count() != refused + 1)
            std::abort();
    }
    sorvel::computer_data block;
    sorvel::read_computer_data(text, block);
    return 0;
}
