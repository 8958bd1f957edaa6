#pragma once

#include "vesk/system/os_window_system.h"
#include "vesk/system/registry_store.h"

#include <cstdint>
#include <string>

// Operating-system services beside the file-system tools: system figures, desktop composition,
// keyboard state and synthetic keys, the desktop colour and registry writes.
//
// On Linux:
// - computer name, CPU, memory and process figures come from the kernel (/proc);
// - desktop composition, the desktop colour and working-set quotas do not exist: the calls do
//   nothing, say so once in the log and return their neutral value;
// - keyboard, cursor and display tools go through the window layer (os_window_system); without one
//   they answer "not available" in the log;
// - registry values live in the key store of registry_store.
// Threads: any thread, except the keyboard and cursor tools (main thread). The CPU-load history is
// shared by all callers under a lock.
namespace vesk::system::system_tools {

// System figures.
std::string get_computer_name();       // the host name; "localhost" when it cannot be read
double get_cpu_load();                 // % of CPU time not idle since the previous call; -1 when unreadable
double get_memory_load();              // % of physical memory in use
uint64_t get_process_memory();         // resident size of this process in bytes
bool grow_working_set(uint32_t bytes); // nothing to grow on Linux: logs once, returns true
int get_windows_version();             // 100: a current system for every "old system" check

// CPU times of the whole machine, in clock ticks, as the kernel counts them since boot.
struct cpu_times {
    uint64_t idle = 0;   // idle and waiting for input/output
    uint64_t kernel = 0; // system time, the idle time included
    uint64_t user = 0;
};
bool read_cpu_times(cpu_times& times);
// Load between two readings, in 64-bit differences so that long intervals stay exact.
double cpu_load_between(const cpu_times& previous, const cpu_times& current);

// Desktop composition: no compositor control on Linux.
bool is_composition_enabled();        // false
int32_t set_composition(bool enable); // 0, nothing done

// Keyboard (the window layer's; main thread).
key_modifiers_state get_key_modifiers();
void set_key_modifiers(bool ctrl, bool shift, bool alt);
// One synthetic key event: event type 3 releases the key, any other value presses it. Returns the
// number of events sent (1 on success).
int send_key(int virtual_key, int event_type);

// The desktop background colour: not settable on Linux (logs once).
void set_desktop_color(int red, int green, int blue);

// Registry writes into the key store; the key must exist already (it is not created).
bool write_registry_dword(const std::string& sub_key, const std::string& value_name, uint32_t data, registry_root root);
bool write_registry_string(const std::string& sub_key, const std::string& value_name, const std::string& text);

// Writes "<operation> : not available on Linux (<reason>)" to the WARNING log, once per operation.
void report_not_available(const std::string& operation, const std::string& reason);

} // namespace vesk::system::system_tools
