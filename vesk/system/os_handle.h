#pragma once

namespace vesk::system {

// Closing of an operating-system handle field (a file descriptor here, -1 when empty).
struct handle {
    // Closes the descriptor when the field holds one and sets the field to -1.
    static void close(int& descriptor);
};

} // namespace vesk::system
