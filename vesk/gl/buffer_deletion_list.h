#pragma once

// The process-wide list of GL buffer names whose deletion waits for a thread with the owning context:
// a gl_vbo released anywhere appends its name here instead of deleting the buffer; the UI draw passes
// flush the list, and GL teardown destroys it.
//
// Threads: append from any thread; flush and destroy on a thread whose context owns the buffers. Appends
// and flushes are serialised by the list's mutex, so a name queued while a flush runs is either deleted
// by that flush or kept for the next one.

#include <cstdint>
#include <mutex>
#include <vector>

namespace vesk::gl {

class buffer_deletion_list {
public:
    // The list, created empty on first use (again after destroy).
    static buffer_deletion_list& instance();
    // Deletes the remaining names like flush, frees the list and forgets it; the shutdown's last GL step.
    static void destroy();

    void append(uint32_t buffer_name);
    // glDeleteBuffers(1, name) for every listed name in list order, then empties the list; no GL call when
    // the list is empty.
    void flush();

    size_t size();
    std::vector<uint32_t> names();

private:
    buffer_deletion_list() = default;

    std::mutex mutex_;
    std::vector<uint32_t> names_;
};

} // namespace vesk::gl
