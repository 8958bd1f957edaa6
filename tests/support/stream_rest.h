#pragma once

// What a reader left of a stream, for tests that check where a reader stopped.

#include <istream>
#include <iterator>
#include <string>

namespace vesk::test {

// The rest of the stream from where the reader left it.
inline std::string rest_of(std::istream& in)
{
    in.clear();
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return rest;
}

} // namespace vesk::test
