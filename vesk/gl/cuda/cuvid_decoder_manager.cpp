#include "vesk/gl/cuda/cuvid_decoder_manager.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"

#include <cmath>
#include <cstdio>

namespace vesk::gl::cuda {

cuvid_decoder_manager::~cuvid_decoder_manager()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    free_list_.clear();
}

cuvid_decoder_manager::entry_ptr cuvid_decoder_manager::take_parked(const parameters& wanted,
                                                                    bool (*is_kind)(const entry*))
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto it = free_list_.begin(); it != free_list_.end(); ++it) {
        if ((*it)->pool_key() == wanted && is_kind(it->get())) {
            entry_ptr found = std::move(*it);
            free_list_.erase(it);
            log_statistics("Cuvid Manager - Decoder recycled");
            return found;
        }
    }
    return nullptr;
}

void cuvid_decoder_manager::count_created()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++total_count_;
    log_statistics("Cuvid Manager - Decoder created");
}

void cuvid_decoder_manager::release_decoder(entry_ptr released)
{
    if (!released)
        return;
    // Outside the lock: an entry still working for its previous owner finishes here, and trim or another
    // clip's request need not wait for it.
    if (!destroyed_.load())
        released->reset_position();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (destroyed_.load())
        released.reset();
    else
        free_list_.push_back(std::move(released));
    log_statistics("Cuvid Manager - Decoder released");
}

uint64_t cuvid_decoder_manager::memory_limit()
{
    const double gigabytes = config_singleton::instance()->get_h264_max_size();
    if (!(gigabytes > 0.0))
        return 0;
    const double bytes = gigabytes * static_cast<double>(bytes_per_gb);
    if (bytes >= 18446744073709549568.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(bytes);
}

void cuvid_decoder_manager::trim()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    uint64_t held = free_bytes();
    const uint64_t limit = memory_limit();
    // Each turn removes one decoder, so the loop ends with the list at the latest.
    while (held > limit && !free_list_.empty()) {
        const uint64_t bytes = free_list_.front()->memory_size();
        free_list_.pop_front();
        --total_count_;
        log_statistics("Cuvid Manager - Decoder destroyed");
        held = held > bytes ? held - bytes : 0;
    }
}

bool cuvid_decoder_manager::destroy_all()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    free_list_.clear();
    log_statistics("Cuvid Manager - All decoders destroyed");
    return destroyed_.exchange(true);
}

uint64_t cuvid_decoder_manager::free_bytes()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    uint64_t bytes = 0;
    for (const auto& d : free_list_)
        bytes += d->memory_size();
    return bytes;
}

size_t cuvid_decoder_manager::free_count()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return free_list_.size();
}

int32_t cuvid_decoder_manager::total_count()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return total_count_;
}

void cuvid_decoder_manager::log_statistics(const std::string& message)
{
    if (!config_singleton::get_menu_setting(verbose_setting))
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    char size[64];
    std::snprintf(size, sizeof(size), "%.3f", static_cast<double>(free_bytes()) / static_cast<double>(bytes_per_gb));
    log_info << message << " - Size : " << size << " GB - Count : " << free_list_.size()
             << " Total Count : " << total_count_ << log_end();
}

} // namespace vesk::gl::cuda
