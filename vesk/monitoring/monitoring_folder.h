#pragma once

#include <string>

namespace vesk::monitoring {

// The project's monitoring folder (directory id 16), made when missing (its last level only). Empty, with an
// ERROR naming the folder, when it is not registered or cannot be made.
std::string get_monitoring_folder();

} // namespace vesk::monitoring
