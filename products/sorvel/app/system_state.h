#pragma once

// The computer-data text that servers exchange about their health (message types 8 and 10) and answer to
// "GET_SYSTEM_STATE": its writer and reader. The model measures the local block and sends it
// (system_state.cpp, sorvel_model.h "Cluster messages"); the readings come from linux/system_readings.h.
//
// Threads: any; nothing here keeps state. Nothing throws.

#include "products/sorvel/project/computer_data.h"

#include <cstdint>
#include <string>

namespace sorvel {

// The text of type 10. periodic: the message every server sends (with "<net>", "<task>" and, for the time
// source, "<master/>"); false: the "GET_SYSTEM_STATE" answer without them. A value that is not a finite
// number is written as 0.
std::string computer_data_text(const computer_data& block, bool periodic);

// A received text of type 8 (the short form) or 10 read into a fresh block (time and the fields a text does
// not carry as a fresh block has them: task -1, master false). Returns the type, -1 when the text is
// neither. For type 8 only host name, cpu, memory, disk and fps are set.
int32_t read_computer_data(const std::string& text, computer_data& block);

} // namespace sorvel
