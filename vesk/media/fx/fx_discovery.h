#pragma once

// Finding the effects that live outside the program at start-up: shader descriptions (.vfx, auto_fx.h) in
// the effects folder and plug-in libraries (.pfx, plugin_fx.h) in the project's plugins folder. Each file
// found is registered in the factory's listed table with a creator that builds its effect from the file's
// full path; the built-in table registers after these, so a built-in name replaces a discovered one.
//
// A file counts when the first occurrence of the extension in its name is at the very end, compared with
// case: "glow.pfx" counts, "glow.pfx.old", "glow.pfx.pfx" and "glow.PFX" do not. Only files listed directly
// in the folder are read; sub-folders are not entered. Files are taken in byte order of their names.
//
// Threads: the main thread at start-up, before any project is loaded.

#include "vesk/media/fx/light_fx_factory.h"

#include <cstdint>
#include <set>
#include <string>

namespace vesk::media::fx {

// True when the first occurrence of extension in file_name is at its very end.
bool counts_as_discovered_file(const std::string& file_name, const std::string& extension);

// The name and category a .vfx file registers under: the scan reads tokens up to "</auto_fx>", takes the
// token after "<fx_name>" (whose closing tag must follow) and stops at "<fx_module_type>" after reading the
// integer; a description that names its category before itself therefore registers nothing. The category
// is 16 (Other FXs) when the element is absent. False when the file cannot be read, does not start with
// "<auto_fx>" or names no effect.
struct auto_fx_listing {
    std::string name;
    int32_t category = fx_type_other;
};
bool read_auto_fx_listing(const std::string& path, auto_fx_listing& listing);

// Registers every .vfx description of the folder (see above) whose name is allowed: any name when
// allowed_names is empty, else only those it holds. Returns the number registered.
int32_t scan_auto_fx(light_fx_factory& factory, const std::string& folder, const std::set<std::string>& allowed_names);

// Registers every .pfx library of the folder under its file name without extension, category 16. The
// folder must be an absolute path (the plugins folder of the project): a relative one is refused with a
// log line, since a library is never loaded from the working folder. Returns the number registered.
int32_t scan_plugin_fx(light_fx_factory& factory, const std::string& folder);

// One registration each: a listed entry whose creator builds the effect from the path.
void register_auto_fx(light_fx_factory& factory, const std::string& name, int32_t category, const std::string& path);
void register_plugin_fx(light_fx_factory& factory, const std::string& name, int32_t category, const std::string& path);

// The start-up discovery in its order: the descriptions of effects_folder (filtered by allowed_names),
// then the plug-ins of plugins_folder. An empty folder is skipped. Returns the number registered.
int32_t discover_fx(light_fx_factory& factory, const std::string& effects_folder,
                    const std::set<std::string>& allowed_names, const std::string& plugins_folder);

} // namespace vesk::media::fx
