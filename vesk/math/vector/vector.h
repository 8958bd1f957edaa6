#pragma once

#include <cmath>

namespace vesk::math {

// N contiguous components of type T and nothing else; named x, y, z, w in that order.
// An aggregate on purpose: `vector<3, double>{{1, 2, 3}}` and `vector<4, double>{x, y, z, w}` both
// build it, and it can be copied into and out of GL and file buffers as plain memory.
// Header-only: the core library uses it without linking the math library.
template <int N, class T>
struct vector {
    static_assert(N > 0, "a vector has at least one component");

    T data_[N]{};

    T& operator[](int i) { return data_[i]; }
    const T& operator[](int i) const { return data_[i]; }
    static constexpr int size() { return N; }
    T* data() { return data_; }
    const T* data() const { return data_; }

    T& x() { return data_[0]; }
    const T& x() const { return data_[0]; }
    T& y() requires(N >= 2) { return data_[1]; }
    const T& y() const requires(N >= 2) { return data_[1]; }
    T& z() requires(N >= 3) { return data_[2]; }
    const T& z() const requires(N >= 3) { return data_[2]; }
    T& w() requires(N >= 4) { return data_[3]; }
    const T& w() const requires(N >= 4) { return data_[3]; }

    // Sum of the component products, in component order.
    T dot(const vector& other) const
    {
        T sum{};
        for (int i = 0; i < N; ++i)
            sum += data_[i] * other.data_[i];
        return sum;
    }

    // this x other.
    vector cross(const vector& other) const requires(N == 3)
    {
        return {{data_[1] * other.data_[2] - data_[2] * other.data_[1],
                 data_[2] * other.data_[0] - data_[0] * other.data_[2],
                 data_[0] * other.data_[1] - data_[1] * other.data_[0]}};
    }

    T length() const { return static_cast<T>(std::sqrt(dot(*this))); }

    vector& operator+=(const vector& other)
    {
        for (int i = 0; i < N; ++i)
            data_[i] += other.data_[i];
        return *this;
    }
    vector& operator-=(const vector& other)
    {
        for (int i = 0; i < N; ++i)
            data_[i] -= other.data_[i];
        return *this;
    }
    vector& operator*=(T factor)
    {
        for (int i = 0; i < N; ++i)
            data_[i] *= factor;
        return *this;
    }

    friend vector operator+(vector a, const vector& b) { return a += b; }
    friend vector operator-(vector a, const vector& b) { return a -= b; }
    friend vector operator*(vector a, T factor) { return a *= factor; }
    friend vector operator*(T factor, vector a) { return a *= factor; }
    friend vector operator-(vector a)
    {
        for (int i = 0; i < N; ++i)
            a.data_[i] = -a.data_[i];
        return a;
    }

    bool operator==(const vector&) const = default;
};

// Scales the vector in place by 1 / length; a vector of length exactly 0 becomes (0, 0, 0).
inline void vector3_normalize(vector<3, double>& v)
{
    const double length = v.length();
    if (length == 0.0) {
        v = {};
        return;
    }
    v *= 1.0 / length;
}

// The vector scaled by 1 / length; (0, 0, 0) for a vector of length exactly 0.
inline vector<3, double> vector3_normalized(vector<3, double> v)
{
    vector3_normalize(v);
    return v;
}

} // namespace vesk::math
