#include "vesk/show/time_code_data.h"

namespace vesk::show::type {

void time_code_data::clear()
{
    inputs.clear();
}

bool time_code_data::add(std::unique_ptr<time_code_parameters> input)
{
    if (!input || input->id < 0 || inputs.count(input->id) != 0)
        return false;
    const int32_t id = input->id;
    inputs.emplace(id, std::move(input));
    if (last_id < id)
        last_id = id + 1;
    return true;
}

time_code_parameters* time_code_data::create_input()
{
    auto input = std::make_unique<time_code_parameters>();
    input->id = ++last_id;
    input->name = "Time Code " + std::to_string(input->id);
    time_code_parameters* result = input.get();
    inputs[result->id] = std::move(input);
    return result;
}

time_code_parameters* time_code_data::find(int32_t id) const
{
    const auto it = inputs.find(id);
    return it == inputs.end() ? nullptr : it->second.get();
}

} // namespace vesk::show::type
