#pragma once

// The Hovrane tool's commands: the tool on the same computer asks for the server program's file name (type 1,
// answered with type 2) or quits the server (type 7, the quit command of the event table). Other types are
// logged and ignored; a text that is not a message is dropped without a word.
//
// Threads: main thread (the model's frame step).

#include "vesk/gl/ui/vglui/event.h"

#include <functional>
#include <string>

namespace sorvel {

struct hovrane_hooks {
    // Sends a message text to the tool.
    std::function<void(const std::string& text)> send;
    // Applies a UI event through the model's handler.
    std::function<void(vesk::vglui::event& value)> apply;
    // The file name, with extension, of the server's executable.
    std::string program_name;
};

// Runs one datagram of the tool.
void run_hovrane_message(const std::string& datagram, const hovrane_hooks& hooks);

// The file name of this process's executable (read once).
const std::string& own_program_file_name();

} // namespace sorvel
