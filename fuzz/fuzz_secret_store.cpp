// Opening sealed values: any text is refused or opened, never a crash or an over-long read; what is sealed
// opens again to the same bytes.
#include "fuzz/fuzz_support.h"
#include "vesk/system/secret_store.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
std::unique_ptr<vesk::system::secret_store> fuzz_store;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_secret_store");
    static std::string folder = (std::filesystem::temp_directory_path() / "fuzz_secret_store_XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        std::abort();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    fuzz_store = std::make_unique<vesk::system::secret_store>(folder + "/secret.key");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)fuzz_store->open(text);
    const std::string sealed = fuzz_store->seal(text);
    if (sealed.empty() || fuzz_store->open(sealed) != text)
        __builtin_trap();
    return 0;
}
