#include "vesk/show/ltc_decoder.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/show/time_code_data.h"

#include <mutex>

namespace vesk::show {

namespace {

std::mutex& ltc_factory_mutex()
{
    static std::mutex mutex;
    return mutex;
}

ltc_decoder_factory& ltc_installed_factory()
{
    static ltc_decoder_factory factory;
    return factory;
}

} // namespace

ltc_decoder::ltc_decoder(int32_t input_id) : input_id_(input_id) {}

bool ltc_decoder::poll(type::time_code_parameters&)
{
    VESK_LOG_ONCE(log_level::warning, "show.time_code",
                  "LTC decoding not available: time-code inputs receive nothing until the audio devices are "
                  "installed.");
    return false;
}

void set_ltc_decoder_factory(ltc_decoder_factory factory)
{
    std::lock_guard lock(ltc_factory_mutex());
    ltc_installed_factory() = std::move(factory);
}

std::unique_ptr<ltc_decoder> make_ltc_decoder(const type::time_code_parameters& input)
{
    ltc_decoder_factory factory;
    {
        std::lock_guard lock(ltc_factory_mutex());
        factory = ltc_installed_factory();
    }
    if (factory)
        if (auto decoder = factory(input))
            return decoder;
    return std::make_unique<ltc_decoder>(input.id);
}

} // namespace vesk::show
