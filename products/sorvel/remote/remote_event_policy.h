#pragma once

// Which UI events a remote client may raise. A client on the remote port is a tool on this computer or a
// host of the cluster, but what it sends is still outside input: it may not start operating-system
// commands, choose files or folders on this machine, or pose as an event relayed by another server. The
// model's event handler checks relayed and remote events again with the same rules.
//
// Threads: any; nothing here keeps state.

#include <string>

namespace vesk::vglui {
struct event;
}

namespace sorvel {

// Identifiers above this carry an event relayed by another server (identifier + offset).
inline constexpr int remote_relay_offset = 1000000000;

// Reboot, shutdown, restart, commit, the operating system's panels and the console.
bool is_os_command_event_id(int id);
// The project chooser, the support archive and the project open and save commands: they take a file or
// folder from the event's text.
bool is_path_event_id(int id);
// A text that names a place on this machine rather than a name inside the project: an absolute path
// ("/...", "\...", "~...", "C:..."), a ".." component, or a NUL byte.
bool names_outside_path(const std::string& text);

// Why a remote client may not raise the event, "" when it may: an identifier above the relay offset, an
// operating-system command, a file or folder choice, or a text field naming a path outside the project;
// its undo and redo events are checked alike.
std::string remote_event_refusal(const vesk::vglui::event& event);

} // namespace sorvel
