#include "vesk/media/fx/plugin_fx_library.h"

#include <dlfcn.h>

namespace vesk::media::fx {

bool plugin_fx_library::open(const std::string& path)
{
    close();
    error_.clear();
    if (path.empty() || path.front() != '/') {
        error_ = "the path is not absolute";
        return false;
    }
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        error_ = reason != nullptr ? reason : "the loader gave no reason";
        return false;
    }
    return true;
}

void* plugin_fx_library::symbol(const char* name) const
{
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void plugin_fx_library::close()
{
    if (handle_ != nullptr)
        dlclose(handle_);
    handle_ = nullptr;
}

} // namespace vesk::media::fx
