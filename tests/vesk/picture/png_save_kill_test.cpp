// Saving a picture never leaves a half-written file in place of a good one.
#include "vesk/picture/png_io.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::picture {
namespace {

// A save killed at any moment leaves the previous file whole (or, had it finished, the new one whole).
TEST(atomic_file_writer, a_save_killed_midway_leaves_a_whole_file)
{
    test::temp_dir dir;
    const std::string target = dir.file("show.png");
    picture_rgb old_picture(64, 32);
    std::fill_n(old_picture.data(), old_picture.size(), 200);
    ASSERT_TRUE(save_png(target, old_picture));

    // Noise compresses slowly, so the save is still writing when it is killed.
    picture_rgb new_picture(3000, 2000);
    std::mt19937 random(7);
    for (size_t i = 0; i < new_picture.size(); ++i)
        new_picture.data()[i] = static_cast<uint8_t>(random());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        save_png(target, new_picture);
        ::_exit(0);
    }
    // Wait for the temporary file to grow, then kill the saver.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            std::error_code error;
            if (entry.path().filename().string().find(".tmp-") != std::string::npos &&
                std::filesystem::file_size(entry.path(), error) > 100000)
                writing = true;
        }
        if (!writing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(writing) << "the save never started writing";

    picture_rgb loaded;
    ASSERT_TRUE(load_png(target, loaded, true));
    const bool is_old =
        loaded.width() == 64 && std::equal(loaded.data(), loaded.data() + loaded.size(), old_picture.data());
    const bool is_new =
        loaded.width() == 3000 && std::equal(loaded.data(), loaded.data() + loaded.size(), new_picture.data());
    EXPECT_TRUE(is_old || is_new);
}

} // namespace
} // namespace vesk::picture
