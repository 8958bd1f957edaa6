#pragma once

#include "vesk/math/vector/vector.h"

namespace vesk::math {

// R x C values of type T, row-major: element (r, c) sits at r * C + c. Matrices act on column
// vectors (a point p becomes M * p) and a product A * B applies B first. A 3x4 matrix is an affine
// transform: its left 3x3 block is the linear part and its last column the translation.
// An aggregate of plain values like `vector`, header-only so that any library can hold one.
template <int R, int C, class T>
struct matrix {
    static_assert(R > 0 && C > 0, "a matrix has at least one row and one column");

    T data_[R * C]{};

    T& operator()(int row, int column) { return data_[row * C + column]; }
    const T& operator()(int row, int column) const { return data_[row * C + column]; }
    // Element by storage index (row-major).
    T& operator[](int index) { return data_[index]; }
    const T& operator[](int index) const { return data_[index]; }
    T* data() { return data_; }
    const T* data() const { return data_; }

    static constexpr int rows() { return R; }
    static constexpr int columns() { return C; }
    static constexpr int size() { return R * C; }

    // Ones where the row equals the column, zeros elsewhere (for 3x4: identity linear part, no translation).
    static matrix identity()
    {
        matrix m;
        for (int i = 0; i < R && i < C; ++i)
            m(i, i) = T(1);
        return m;
    }

    matrix<C, R, T> transposed() const
    {
        matrix<C, R, T> t;
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c)
                t(c, r) = (*this)(r, c);
        return t;
    }

    matrix& operator+=(const matrix& other)
    {
        for (int i = 0; i < R * C; ++i)
            data_[i] += other.data_[i];
        return *this;
    }
    matrix& operator-=(const matrix& other)
    {
        for (int i = 0; i < R * C; ++i)
            data_[i] -= other.data_[i];
        return *this;
    }
    matrix& operator*=(T factor)
    {
        for (int i = 0; i < R * C; ++i)
            data_[i] *= factor;
        return *this;
    }

    friend matrix operator+(matrix a, const matrix& b) { return a += b; }
    friend matrix operator-(matrix a, const matrix& b) { return a -= b; }
    friend matrix operator*(matrix a, T factor) { return a *= factor; }
    friend matrix operator*(T factor, matrix a) { return a *= factor; }

    bool operator==(const matrix&) const = default;
};

// Sets m to the identity of its shape.
template <int R, int C, class T>
void set_identity(matrix<R, C, T>& m)
{
    m = matrix<R, C, T>::identity();
}

// A * B; each element sums its products over k in increasing order.
template <int R, int K, int C, class T>
matrix<R, C, T> operator*(const matrix<R, K, T>& a, const matrix<K, C, T>& b)
{
    matrix<R, C, T> product;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            T sum{};
            for (int k = 0; k < K; ++k)
                sum += a(r, k) * b(k, c);
            product(r, c) = sum;
        }
    return product;
}

// M * v for a column vector v.
template <int R, int C, class T>
vector<R, T> operator*(const matrix<R, C, T>& m, const vector<C, T>& v)
{
    vector<R, T> result;
    for (int r = 0; r < R; ++r) {
        T sum{};
        for (int c = 0; c < C; ++c)
            sum += m(r, c) * v[c];
        result[r] = sum;
    }
    return result;
}

// a * b^T: the R x C matrix of the component products.
template <int R, int C, class T>
matrix<R, C, T> outer_product(const vector<R, T>& a, const vector<C, T>& b)
{
    matrix<R, C, T> m;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            m(r, c) = a[r] * b[c];
    return m;
}

} // namespace vesk::math
