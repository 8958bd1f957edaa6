#pragma once

// A plug-in effect's shared library, opened by its full path and closed with the handle: the operating
// system's loader behind one small interface (the Linux form is linux/plugin_fx_library_linux.cpp, with
// dlopen(RTLD_NOW | RTLD_LOCAL), so every symbol is resolved at load and none leaks into the next library).
//
// Several handles of one file share the loaded library; the loader counts the loads.
//
// Threads: any; a handle belongs to its owner.

#include <string>

namespace vesk::media::fx {

class plugin_fx_library {
public:
    plugin_fx_library() = default;
    ~plugin_fx_library() { close(); }
    plugin_fx_library(const plugin_fx_library&) = delete;
    plugin_fx_library& operator=(const plugin_fx_library&) = delete;

    // Opens the library at path (closing one held before). False, with error() saying why, when the path is
    // not absolute (a plug-in is never looked up along a search path or the working folder) or the loader
    // refuses the file.
    bool open(const std::string& path);
    // The address of an exported symbol; null when the library is not open or lacks it.
    void* symbol(const char* name) const;
    void close();

    bool is_open() const { return handle_ != nullptr; }
    // The loader's reason for the last failed open.
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace vesk::media::fx
