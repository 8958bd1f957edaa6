#include "vesk/gl/buffer_deletion_list.h"

#include <GL/glew.h>

#include <memory>

namespace vesk::gl {

namespace buffer_deletion_list_detail {

// The list itself is reached under this mutex, so that destroy cannot free it under an append.
std::mutex& holder_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<buffer_deletion_list>& holder()
{
    static std::unique_ptr<buffer_deletion_list> list;
    return list;
}

void delete_names(const std::vector<uint32_t>& names)
{
    for (uint32_t name : names)
        glDeleteBuffers(1, &name);
}

} // namespace buffer_deletion_list_detail

buffer_deletion_list& buffer_deletion_list::instance()
{
    using namespace buffer_deletion_list_detail;
    std::lock_guard<std::mutex> lock(holder_mutex());
    auto& list = holder();
    if (!list)
        list.reset(new buffer_deletion_list());
    return *list;
}

void buffer_deletion_list::destroy()
{
    using namespace buffer_deletion_list_detail;
    std::unique_ptr<buffer_deletion_list> list;
    {
        std::lock_guard<std::mutex> lock(holder_mutex());
        list = std::move(holder());
    }
    if (list)
        list->flush();
}

void buffer_deletion_list::append(uint32_t buffer_name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    names_.push_back(buffer_name);
}

void buffer_deletion_list::flush()
{
    // The GL calls run outside the lock: appending threads never wait for the driver.
    std::vector<uint32_t> names;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (names_.empty())
            return;
        names.swap(names_);
        names_.reserve(names.capacity());
    }
    buffer_deletion_list_detail::delete_names(names);
}

size_t buffer_deletion_list::size()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return names_.size();
}

std::vector<uint32_t> buffer_deletion_list::names()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
}

} // namespace vesk::gl
