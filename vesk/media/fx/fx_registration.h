#pragma once

// The built-in effects: one table, in registration order, of every registered name with its category and
// whether it is listed. A row names the function that registers its class (and compiles the class's shared
// programs); rows whose class is not built yet carry none and are skipped, so the table can be written out
// whole now and the classes join it one by one.
//
// Programs compiled at registration belong to the class and are shared by all its instances; each is
// compiled once, under the class's own lock, only when it is not loaded yet (two output threads may make
// their first effect of a class at the same moment). A program that fails to compile is logged by the
// program loader and the registration stays. Unlisted rows compile nothing.
//
// Threads: register_builtin_fx runs once on the main thread at start-up, with the shared GL context current.

#include "vesk/media/fx/light_fx_factory.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vesk::media::fx {

struct builtin_fx_row {
    // The registered name, letter for letter (a project's <fx_name>).
    const char* name;
    // The class the creator makes (for the table's readers and the log; not used to create).
    const char* class_name;
    int32_t category;
    bool unlisted;
    // Registers the row's name with a creator of its class and compiles the class's shared programs (only
    // for a listed row). Null while the class does not exist yet.
    void (*register_row)(const builtin_fx_row& row);
};

// The 108 rows in registration order.
std::span<const builtin_fx_row> builtin_fx_table();

// The registration of a class without shared programs: the row's name with a creator of the class, in the
// row's table and category. Classes with programs call it, then compile them when the row is listed.
template <class effect>
void register_fx_class(const builtin_fx_row& row)
{
    light_fx_factory::instance().register_fx(
        row.name, [] { return std::make_unique<effect>(); }, row.category, row.unlisted);
}

// Registers every row that has a registrar, in table order, through light_fx_factory::register_fx.
// Returns the number of rows registered.
int32_t register_builtin_fx();

} // namespace vesk::media::fx
