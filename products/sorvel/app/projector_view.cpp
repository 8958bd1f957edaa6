#include "products/sorvel/app/projector_view.h"

namespace sorvel {

projector_view::projector_view(const std::vector<int>& indices) : output_indices(indices) {}
projector_view::~projector_view() = default;
void projector_view::draw(int, int) {}
bool projector_view::output_rectangle(size_t, int, int, output_viewport&) const
{
    return false;
}

} // namespace sorvel
