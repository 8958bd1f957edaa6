#pragma once

// ltc_decoder: decodes linear time code from an audio input for one time-code input. Audio input belongs to the
// audio devices, which install the real decoder; until then a decoder is made, reads nothing and says once
// that LTC decoding is not available.
//
// Threads: main thread.

#include <cstdint>
#include <functional>
#include <memory>

namespace vesk::show {

namespace type {
struct time_code_parameters;
}

class ltc_decoder {
public:
    explicit ltc_decoder(int32_t input_id);
    virtual ~ltc_decoder() = default;
    int32_t input_id() const { return input_id_; }
    // Moves the latest decoded time code into the input; false when none arrived.
    virtual bool poll(type::time_code_parameters& input);

private:
    int32_t input_id_;
};

// The audio devices install their decoder here (empty: the null decoder above).
using ltc_decoder_factory = std::function<std::unique_ptr<ltc_decoder>(const type::time_code_parameters&)>;
void set_ltc_decoder_factory(ltc_decoder_factory factory);
std::unique_ptr<ltc_decoder> make_ltc_decoder(const type::time_code_parameters& input);

} // namespace vesk::show
