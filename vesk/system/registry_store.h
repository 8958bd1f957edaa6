#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The registry of the design, as a key/value store in one XML file in the user's configuration
// folder ($XDG_CONFIG_HOME/vesk/registry.xml, else ~/.config/vesk/registry.xml). Keys and value names
// are the design's ("Software\Qel\software\sorvel", "ProjectsDir"), backslashes included, and compare
// without case as the registry's do; the stored spelling is the one of the first write.
//
// File form:
//   <registry>
//     <key root="HKEY_LOCAL_MACHINE" name="Software\Qel\software\sorvel">
//       <value name="ProjectsDir" type="string">/home/show/projects</value>
//       <value name="Level" type="dword">3</value>
//     </key>
//   </registry>
//
// Writes never create a key: like the registry's, they fail when the key is missing. Keys are made by
// create_key (what an installer does). Every write replaces the file through a temporary file, under
// a lock file, so a crash or a second process never leaves it half written. A file that cannot be
// parsed is left untouched: writes fail and say so in the log.
// Threads: any thread; calls are serialised.
namespace vesk::system {

enum class registry_root : int32_t { none = 0, local_machine = 1, current_user = 2 };

class registry_store {
public:
    // The file used; set_file_path("") returns to the default (tests point it into a temporary folder).
    static std::string file_path();
    static void set_file_path(const std::string& path);
    static std::string default_file_path();

    static bool key_exists(registry_root root, const std::string& key); // also true for a key's parents
    static bool create_key(registry_root root, const std::string& key); // true when it exists afterwards

    static bool write_dword(registry_root root, const std::string& key, const std::string& name, uint32_t value);
    static bool write_string(registry_root root, const std::string& key, const std::string& name,
                             const std::string& text);
    // Empty when the key, the value or the file is missing, or the value has another type.
    static std::optional<uint32_t> read_dword(registry_root root, const std::string& key, const std::string& name);
    static std::optional<std::string> read_string(registry_root root, const std::string& key, const std::string& name);

    static std::string root_name(registry_root root); // "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"
};

} // namespace vesk::system
