#pragma once

// The shutdown: the destroy list, in its final order from the start. Managers reach each other through
// their singleton getters while they stop, and a getter called after its singleton was destroyed makes a
// new, empty one: the order below is what keeps that from happening. An entry whose component is not built
// yet keeps its place and prints its line; later components fill their entry's action and never reorder.
//
// The order:
//   1. colour correction releases its GPU resources; the buffer pool releases its blocks;
//   2. "~application()", timed: the application saves the default project (unless its load failed) and goes;
//   3. the device and manager singletons, each after its "Singleton - ... - destruction" line;
//   4. "Releasing Automation Plugins"; the log writer stops (everything logged is in the file);
//   5. the remaining singletons, without lines; the window system ends;
//   6. "Sorvel - quit - done".
// Lines go to standard output. What the design did to the desktop on the way out (timer period,
// composition, taskbar) has no counterpart here: logged once at start-up, nothing at exit.
//
// Threads: the main thread, after the main loop (the 5 ms timer is joined).

#include <functional>
#include <string>
#include <vector>

namespace sorvel {

struct shutdown_entry {
    std::string name;             // the component, for the list's own checks and the tests
    std::string line;             // written to standard output before the action; "" for none
    std::function<void()> action; // empty while the component is not built
};
using shutdown_list = std::vector<shutdown_entry>;

// The list in its order; delete_application is the action of "~application()" (it also empties `app`).
shutdown_list make_shutdown_list(std::function<void()> delete_application);
// Runs the entries in order: each line, then its action; "~application()" under a scoped timer, whose
// " duration : " line follows it.
void run_shutdown(const shutdown_list& list);

// Removes the project's temporary folder at exit when this run made it: only a real folder (a link is left
// alone, and nothing is followed through a link inside it) that lies inside the project folder. False with the
// reason when it was not removed; true when there was nothing to remove too.
bool remove_run_temporary_folder(const std::string& project_folder, const std::string& temporary_folder,
                                 bool made_by_this_run, std::string& reason);

// Removes "config/tmp" of the project when it is an empty folder.
void remove_empty_config_tmp(const std::string& project_folder);

} // namespace sorvel
