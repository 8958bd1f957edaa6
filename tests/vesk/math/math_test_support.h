#pragma once

#include "vesk/core/log_manager.h"
#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vesk::math {

// Readable values in failure messages instead of raw bytes.
template <int N, class T>
void PrintTo(const vector<N, T>& value, std::ostream* out)
{
    *out << "(";
    for (int i = 0; i < N; ++i)
        *out << (i > 0 ? ", " : "") << value[i];
    *out << ")";
}

template <int R, int C, class T>
void PrintTo(const matrix<R, C, T>& value, std::ostream* out)
{
    for (int r = 0; r < R; ++r) {
        *out << (r > 0 ? "; " : "[");
        for (int c = 0; c < C; ++c)
            *out << (c > 0 ? " " : "") << value(r, c);
    }
    *out << "]";
}

} // namespace vesk::math

namespace vesk::math::test {

// How many assertion reports with this expression text the on-screen log holds.
inline int assertion_reports(const std::string& expression)
{
    int count = 0;
    for (const auto& entry : log_manager::instance()->messages())
        if (entry.text.find("VESK_ASSERT") != std::string::npos &&
            entry.text.find("Assertion: " + expression + "\n") != std::string::npos)
            ++count;
    return count;
}

template <int R, int C, class T>
::testing::AssertionResult matrices_near(const matrix<R, C, T>& actual, const matrix<R, C, T>& expected,
                                         double tolerance)
{
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            if (!(std::abs(static_cast<double>(actual(r, c)) - static_cast<double>(expected(r, c))) <= tolerance))
                return ::testing::AssertionFailure()
                       << "element (" << r << ", " << c << ") is " << actual(r, c) << ", expected " << expected(r, c);
    return ::testing::AssertionSuccess();
}

template <int N, class T>
::testing::AssertionResult vectors_near(const vector<N, T>& actual, const vector<N, T>& expected, double tolerance)
{
    for (int i = 0; i < N; ++i)
        if (!(std::abs(static_cast<double>(actual[i]) - static_cast<double>(expected[i])) <= tolerance))
            return ::testing::AssertionFailure()
                   << "component " << i << " is " << actual[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}

// Rotation about one axis (0 X, 1 Y, 2 Z) by an angle in radians.
inline matrix<3, 3, double> axis_rotation(int axis, double angle)
{
    matrix<3, 3, double> m = matrix<3, 3, double>::identity();
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    m(i, i) = std::cos(angle);
    m(i, j) = -std::sin(angle);
    m(j, i) = std::sin(angle);
    m(j, j) = std::cos(angle);
    return m;
}

} // namespace vesk::math::test
