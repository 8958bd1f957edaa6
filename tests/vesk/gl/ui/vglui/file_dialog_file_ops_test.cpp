#include "vesk/gl/ui/vglui/file_dialog_file_ops.h"
#include "vesk/gl/ui/vglui/file_dialog_worker.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace vesk::vglui {
namespace {

namespace fs = std::filesystem;
namespace ops = file_dialog_file_ops;

void make_tree(const test::temp_dir& dir)
{
    const std::string root = dir.path().string();
    ASSERT_EQ(test::run_command("mkdir -p '" + root + "/src/sub dir/ünïcode' '" + root +
                                "/outside' && truncate -s 1536 '" + root + "/src/a b.bin' && truncate -s 3000000 '" +
                                root + "/src/sub dir/ünïcode/big.dat' && truncate -s 7 '" + root +
                                "/outside/secret.txt' && ln -s ../outside '" + root + "/src/link_dir' && ln -s '" +
                                root + "/outside/secret.txt' '" + root + "/src/link_file'"),
              0);
}

TEST(file_dialog_file_ops, copy_keeps_links_as_links_and_sizes)
{
    test::temp_dir dir;
    make_tree(dir);
    ops::report result;
    ops::copy_entry(dir.file("src"), dir.file("copy"), false, nullptr, result);
    EXPECT_TRUE(result.ok()) << ops::error_summary(result);
    EXPECT_EQ(fs::file_size(dir.file("copy/a b.bin")), 1536u);
    EXPECT_EQ(fs::file_size(dir.file("copy/sub dir/ünïcode/big.dat")), 3000000u);
    EXPECT_TRUE(fs::is_symlink(dir.file("copy/link_dir")));
    EXPECT_EQ(fs::read_symlink(dir.file("copy/link_dir")), "../outside");
    EXPECT_TRUE(fs::is_symlink(dir.file("copy/link_file")));
    EXPECT_TRUE(fs::exists(dir.file("src/a b.bin"))); // a copy keeps the source
}

TEST(file_dialog_file_ops, move_deletes_only_verified_sources_and_reports_each_failure)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads unreadable files";
    test::temp_dir dir;
    make_tree(dir);
    ASSERT_EQ(test::run_command("truncate -s 10 '" + dir.file("src/locked.bin") + "' && truncate -s 11 '" +
                                dir.file("src/sub dir/locked2.bin") + "' && chmod 000 '" + dir.file("src/locked.bin") +
                                "' '" + dir.file("src/sub dir/locked2.bin") + "'"),
              0);
    ASSERT_EQ(test::run_command("mkdir '" + dir.file("dest") + "'"), 0);
    ops::report merge;
    ops::copy_entry(dir.file("src"), dir.file("dest"), true, nullptr, merge);
    ASSERT_EQ(merge.errors.size(), 2u) << ops::error_summary(merge);
    EXPECT_NE(merge.errors[0].find("locked"), std::string::npos);
    // Unreadable files stay where they were, with the folders that hold them.
    EXPECT_TRUE(fs::exists(dir.file("src/locked.bin")));
    EXPECT_TRUE(fs::exists(dir.file("src/sub dir/locked2.bin")));
    // Everything that was copied left the source.
    EXPECT_FALSE(fs::exists(dir.file("src/a b.bin")));
    EXPECT_FALSE(fs::exists(dir.file("src/sub dir/ünïcode")));
    EXPECT_EQ(fs::file_size(dir.file("dest/sub dir/ünïcode/big.dat")), 3000000u);
    EXPECT_TRUE(fs::is_symlink(dir.file("dest/link_dir")));
    EXPECT_TRUE(fs::exists(dir.file("outside/secret.txt"))); // a link's target is never touched
    ::chmod(dir.file("src/locked.bin").c_str(), 0600);
    ::chmod(dir.file("src/sub dir/locked2.bin").c_str(), 0600);
}

TEST(file_dialog_file_ops, merge_replaces_files_in_one_step_and_keeps_others)
{
    test::temp_dir dir;
    ASSERT_EQ(test::run_command("cd '" + dir.path().string() +
                                "' && mkdir -p s d && truncate -s 5 s/same.txt && truncate -s 9 d/same.txt && "
                                "truncate -s 4 d/only_dest.txt && mkfifo s/pipe"),
              0);
    ops::report result;
    ops::copy_entry(dir.file("s"), dir.file("d"), false, nullptr, result);
    ASSERT_EQ(result.errors.size(), 1u); // the pipe is not copied, and said so
    EXPECT_NE(result.errors[0].find("pipe"), std::string::npos);
    EXPECT_EQ(fs::file_size(dir.file("d/same.txt")), 5u);
    EXPECT_EQ(fs::file_size(dir.file("d/only_dest.txt")), 4u);
    for (const auto& entry : fs::directory_iterator(dir.file("d")))
        EXPECT_EQ(entry.path().filename().string().find(".copying"), std::string::npos);
}

TEST(file_dialog_file_ops, a_move_keeps_what_could_not_be_copied)
{
    // Runs as any user: a pipe cannot be copied, so it and its folder must survive the move.
    test::temp_dir dir;
    ASSERT_EQ(test::run_command(
                  "cd '" + dir.path().string() +
                  "' && mkdir -p 's/in ner' d && truncate -s 70000 's/in ner/data.bin' && mkfifo 's/in ner/pipe' "
                  "&& truncate -s 3 s/top.txt"),
              0);
    ops::report result;
    ops::copy_entry(dir.file("s"), dir.file("d/s"), true, nullptr, result);
    ASSERT_EQ(result.errors.size(), 1u) << ops::error_summary(result);
    EXPECT_TRUE(fs::exists(dir.file("s/in ner/pipe")));
    EXPECT_FALSE(fs::exists(dir.file("s/in ner/data.bin")));
    EXPECT_FALSE(fs::exists(dir.file("s/top.txt")));
    EXPECT_EQ(fs::file_size(dir.file("d/s/in ner/data.bin")), 70000u);
    EXPECT_EQ(fs::file_size(dir.file("d/s/top.txt")), 3u);
}

TEST(file_dialog_worker, jobs_run_in_order_off_the_ui_thread_and_deliver_on_it)
{
    file_dialog_worker worker;
    const auto ui_thread = std::this_thread::get_id();
    std::vector<int> order;
    std::atomic<bool> off_thread{true};
    for (int i = 0; i < 3; ++i) {
        worker.post(
            "Job",
            [&, i](file_dialog_job_context& context) {
                off_thread = off_thread && std::this_thread::get_id() != ui_thread;
                context.set_total(2);
                context.step("x" + std::to_string(i));
            },
            [&, i] {
                EXPECT_EQ(std::this_thread::get_id(), ui_thread);
                order.push_back(i);
            });
    }
    EXPECT_TRUE(worker.wait_idle(20000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(off_thread);
    EXPECT_FALSE(worker.busy());
    EXPECT_EQ(worker.progress_text(), "");
}

TEST(file_dialog_worker, destruction_cancels_a_running_copy)
{
    test::temp_dir dir;
    ASSERT_EQ(test::run_command("mkdir -p '" + dir.file("s") + "' && cd '" + dir.file("s") +
                                "' && for i in $(seq 1 200); do truncate -s 1000 f$i; done"),
              0);
    std::atomic<bool> started{false};
    bool delivered = false;
    ops::report result;
    {
        file_dialog_worker worker;
        worker.post(
            "Copying",
            [&](file_dialog_job_context& context) {
                started = true;
                while (!context.cancelled())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ops::copy_entry(dir.file("s"), dir.file("d"), false, &context, result);
            },
            [&] { delivered = true; });
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(worker.progress_text().rfind("Copying", 0), 0u);
    }
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(result.cancelled);
}

} // namespace
} // namespace vesk::vglui
