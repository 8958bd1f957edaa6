#pragma once

// The catalogue of display device models: the commercial model name of a projector, camera or moving
// light and the 3D model file that shows it. Filled once, on first use, from the ".bmi" files of the
// assets' "models" folder; answers lookups by device type and name.
//
// ".bmi" file: whitespace-separated tokens.
//   "<model_name>" / "<model_file_name>": the rest of that line, or the next non-empty line when the rest
//     is empty; the value is the text before the last "<" of that line (all of it without one), with the
//     spaces at both ends removed (tabs are kept).
//   "<device_type>": the next token, "projector_device" 4, "camera_device" 5, "moving_light_device" 10
//     (any other word leaves the type), then one more token (the closing tag) is dropped.
//   Any other token is skipped; a tag met again wins; a file without a type describes a projector.
//
// Threads: created and loaded under the singleton's mutex; the map never changes afterwards, so lookups
// from any thread read it without a lock.

#include "vesk/core/singleton.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace vesk::sg {

struct device_model {
    int32_t device_type = 4; // primitive type id: 4 projector, 5 camera, 10 moving light
    std::string model_name;
    std::string model_file_name;

    bool operator==(const device_model&) const = default;
};

// Reads one ".bmi" text.
device_model read_device_model(std::istream& stream);

class device_model_database : public singleton<device_model_database> {
    friend class singleton<device_model_database>;

public:
    // Loads the ".bmi" files of the assets folder followed by "models".
    device_model_database();
    // Loads the ".bmi" files of the given folder (tests).
    explicit device_model_database(const std::string& folder);

    // Every direct ".bmi" entry of the folder (extension compared without case), in name order; a file
    // that cannot be opened is skipped.
    void load(const std::string& folder);

    // The first record named `name` among those of `type`, or of every type in ascending type order when
    // type is -1; {4, "Projector", "projector.obj"} when none matches.
    device_model find_device_model(int32_t type, const std::string& name) const;

    const std::map<int32_t, std::vector<device_model>>& get_models() const { return models_; }

private:
    std::map<int32_t, std::vector<device_model>> models_;
};

} // namespace vesk::sg
