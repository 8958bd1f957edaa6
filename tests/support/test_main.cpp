// Every test program logs into a private folder, so runs in parallel never share a log file, and stops
// the log writer once the tests are done.
#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    vesk::test::temp_dir log_folder;
    vesk::log_manager::set_log_directory(log_folder.path().string());
    const int result = RUN_ALL_TESTS();
    // Stopped, not destroyed: a log call made later (a static destructor) is dropped instead of starting a
    // new log file in a folder that is about to go.
    if (vesk::log_manager::exists())
        vesk::log_manager::instance()->stop();
    return result;
}
