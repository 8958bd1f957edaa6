#pragma once

// The effect registry: the one place an effect is made from its registered name. Every name carries a
// creator and a menu category (fx_module_type, light_fx.h). Listed names are what the effect menus offer;
// unlisted names (older aliases of a listed effect) are accepted by create_fx and never shown. Registered
// names are part of the project file vocabulary (a stack member's <fx_name>), so they are matched letter
// for letter.
//
// Filled once at start-up, with the shared GL context current: discovered .vfx and .pfx effects first, then
// the built-in table of fx_registration.h, so a built-in name replaces a discovered effect of that name.
//
// Threads: registration runs on the main thread at start-up; create_fx and the listing run on any thread.
// A lock guards both name tables, and is not held while a creator runs (an effect's constructor may
// create effects itself). create_fx makes the effect's textures, so its thread needs a current GL context.

#include "vesk/media/fx/light_fx.h"
#include "vesk/media/fx/light_fx_factory_context.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::media::fx {

class light_fx_factory {
public:
    // Makes a new effect of one kind; the factory writes the registered category into it afterwards.
    using creator = std::function<std::unique_ptr<light_fx>()>;

    static light_fx_factory& instance();

    // The entry of that name in the listed table (or the unlisted one) becomes {creator, category}; a second
    // registration of a name in the same table replaces the first. An empty name or an empty creator
    // registers nothing.
    void register_fx(const std::string& name, creator create, int32_t category, bool unlisted = false);
    // True when the name is in either table.
    bool is_registered(const std::string& name) const;

    // A new effect: looked up by exact name in the listed table, then the unlisted one; its category is
    // written, its textures made (create_textures) and the context attached. An unknown name, or a creator
    // that makes nothing, logs "Cannot create fx with name : <name>. It is not a valid fx name." and gives
    // null.
    std::unique_ptr<light_fx> create_fx(const std::string& name);

    // The listed names by category: categories in ascending value, names in byte order (capitals first),
    // only categories that hold names. The unlisted table is not read.
    std::map<int32_t, std::vector<std::string>> fx_names_by_type() const;
    // The menu text of a category: 0 "Blur/Sharpen" ... 17 "Glitch"; 16 and any value outside 0 to 17
    // "Other FXs".
    static std::string category_name(int32_t category);

    // What every effect made here receives.
    fx_factory_context& context() { return context_; }

private:
    struct entry {
        creator create;
        int32_t category = fx_type_other;
    };
    mutable std::mutex mutex_;
    std::map<std::string, entry> listed_;
    std::map<std::string, entry> unlisted_;
    fx_factory_context context_;
};

} // namespace vesk::media::fx
