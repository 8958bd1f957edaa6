#pragma once

#include <cstddef>

namespace vesk::math {

// N contiguous components of type T and nothing else; named x, y, z, w in that order.
template <int N, class T>
struct vector {
    T data_[N]{};

    T& operator[](int i) { return data_[i]; }
    const T& operator[](int i) const { return data_[i]; }
    static constexpr int size() { return N; }
};

} // namespace vesk::math
