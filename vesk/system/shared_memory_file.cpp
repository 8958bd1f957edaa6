#include "vesk/system/shared_memory_file.h"

#include "vesk/core/assert.h"
#include "vesk/system/linux/shared_memory_file_impl.h"

namespace vesk::system {

shared_memory_file::shared_memory_file(const std::string& name, int32_t flags, uint64_t size)
    : impl_(std::make_unique<shared_memory_file_impl>())
{
    impl_->open(name, flags, size);
}

shared_memory_file::~shared_memory_file() = default;

bool shared_memory_file::open(const std::string& name, int32_t flags, uint64_t size)
{
    if (!VESK_ASSERT((bool)impl_))
        return false;
    return impl_->open(name, flags, size);
}

uint64_t shared_memory_file::read(const void* source, uint64_t element_size, uint64_t count)
{
    if (!VESK_ASSERT((bool)impl_))
        return 0;
    return impl_->read(source, element_size, count);
}

uint64_t shared_memory_file::get_map_size() const
{
    if (!VESK_ASSERT((bool)impl_))
        return 0;
    return impl_->size();
}

void shared_memory_file::set_lock_timeout_ms(uint64_t timeout_ms)
{
    if (impl_)
        impl_->set_lock_timeout_ms(timeout_ms);
}

} // namespace vesk::system
