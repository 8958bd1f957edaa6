#pragma once

// time_code_data: the show's table of time-code inputs, shared by the show data, the sequence interface, the
// time-code interface and the effect factory. Inputs are kept by id in an ordered map; last_id is the last
// id handed out (see add and create_input for how it moves).
//
// Threads: main thread; the time-code interface's per-frame poll runs there too.

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace vesk::show::type {

// One time-code input, with the defaults of a new one.
struct time_code_parameters {
    int32_t id = -1;
    std::string name;
    bool enable = true;
    int32_t fps = 30000; // frames per second x 1000
    int32_t offset_op = 0;
    int64_t offset = 0;
    int32_t mode = 0;
    int32_t device = -1;
    int32_t channel = 1;
    int32_t samples = 4096;
    int32_t midi = -1;
    // Run-time state, not stored: whether time code arrives, and the last one (HHMMSSFF at the show's rate).
    bool receiving = false;
    int64_t last_time_code = 0;
};

class time_code_data {
public:
    // Deletes every input; last_id stays.
    void clear();
    // Refuses null, a negative id or an id already present (false). Otherwise stores it and, when last_id is
    // below its id, sets last_id to that id + 1.
    bool add(std::unique_ptr<time_code_parameters> input);
    // A new input with the defaults, id last_id + 1 (which becomes last_id), named "Time Code <id>".
    time_code_parameters* create_input();
    time_code_parameters* find(int32_t id) const;

    int32_t last_id = 0;
    std::map<int32_t, std::unique_ptr<time_code_parameters>> inputs;
};

} // namespace vesk::show::type
