#pragma once

// The registry of the well-known folders of the program and of the current project. Components ask it
// for a folder by id instead of building paths themselves; start-up registers every folder once.

#include "vesk/core/singleton.h"

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>

namespace vesk {

// The ids of the well-known folders (14 and 15 are not used).
enum directory_id : uint32_t {
    program_directory = 0,    // the folder of the program's executable
    bin32_directory = 1,      // the helper programs beside it: program + "/../bin32/"
    skins_directory = 2,      // "VESK_SKINS_DIR", else program + "/../skin/"
    fonts_directory = 3,      // "VESK_FONTS_DIR", else program + "/../fonts/"
    effects_directory = 4,    // program + "/../fx/"
    project_directory = 5,    // the current project's folder
    config_directory = 6,     // project + "/config/"
    content_directory = 7,    // project + "/content/"
    logs_directory = 8,       // project + "/logs/"
    models_directory = 9,     // project + "/models/"
    plugins_directory = 10,   // project + "/plugins/"
    tmp_directory = 11,       // project + "/tmp/"
    dravo_directory = 12,     // project + "/dravo/" (structured-light calibration data)
    assets_directory = 13,    // program + "/../assets/"
    monitoring_directory = 16 // project + "/monitoring/"
};

// Threads: set_directory on the main thread during start-up (or while nothing else reads); get_directory
// from any thread. The map is guarded, so a late registration is safe as well.
class directory_manager : public singleton<directory_manager> {
    friend class singleton<directory_manager>;

public:
    // Stores the path under the id, replacing an earlier one. A path is kept as given; registered
    // folders end with "/" so that file names can be appended.
    void set_directory(uint32_t id, const std::string& path);
    // The registered path. An id that was never registered is reported through the assertion handler and
    // gives "", so a caller's file would otherwise land in the working folder unnoticed.
    std::string get_directory(uint32_t id);

private:
    directory_manager() = default;
    virtual ~directory_manager() = default;

    std::shared_mutex mutex_;
    std::map<uint32_t, std::string> directories_;
};

} // namespace vesk
