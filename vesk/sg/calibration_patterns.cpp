#include "vesk/sg/calibration_patterns.h"

namespace vesk::sg {

test_pattern_generator::test_pattern_generator(const test_pattern_settings& settings) : settings_(settings) {}

test_pattern_generator::~test_pattern_generator() = default;

} // namespace vesk::sg
