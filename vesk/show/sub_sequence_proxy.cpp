#include "vesk/show/sub_sequence_proxy.h"

#include "vesk/show/layer_proxy.h"

namespace vesk::show {

sub_sequence_proxy::sub_sequence_proxy(std::string proxy_name, int32_t proxy_id, int32_t screen, show_data* show)
    : sub_sequence(std::move(proxy_name), proxy_id, screen, show, no_base_layer{})
{
    clock.set_speed(1.0);
}

layer* sub_sequence_proxy::add_layer_copy(layer& source, int32_t index, bool)
{
    auto* copy = new layer_proxy(source);
    if (index < 0 || static_cast<size_t>(index) >= layers.size())
        layers.push_back(copy);
    else
        layers.insert(layers.begin() + index, copy);
    current_layer_id = copy->id;
    return copy;
}

} // namespace vesk::show
