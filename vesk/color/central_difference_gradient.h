#pragma once

#include <cstddef>
#include <vector>

namespace vesk::color {

// The cost f(x), with the gradient resized to the length of x (new elements 0) and filled with
// (f(x + h e_i) - f(x - h e_i)) / (2 h). f is evaluated on a private copy of x, so x is never
// changed, even transiently. `cost` is any callable double(const std::vector<double>&).
template <class Cost>
double central_difference_gradient(const Cost& cost, const std::vector<double>& x, std::vector<double>& gradient,
                                   double h)
{
    const double value = cost(x);
    gradient.resize(x.size(), 0.0);
    std::vector<double> probe = x;
    for (size_t i = 0; i < x.size(); ++i) {
        probe[i] = x[i] + h;
        const double forward = cost(probe);
        probe[i] = x[i] - h;
        const double backward = cost(probe);
        probe[i] = x[i];
        gradient[i] = (forward - backward) / (2.0 * h);
    }
    return value;
}

} // namespace vesk::color
