// The system state: the computer-data text written and read back (with the forms other servers send), the
// Linux readings checked against python3 reading /proc and os.statvfs, the processor share on counters past
// 32 bits, and a model's measured block.
#include "events_test_support.h"
#include "products/sorvel/app/linux/system_readings.h"
#include "products/sorvel/app/system_state.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"
#include "tests/support/test_support.h"

#include "vesk/core/directory_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

namespace sorvel {
namespace {

double python_number(const std::string& program)
{
    const std::string output = vesk::test::command_output("python3 -c \"" + program + "\"");
    return std::stod(output.empty() ? "nan" : output);
}

TEST(system_state, the_computer_data_text_reads_back_and_the_received_forms_fill_what_they_carry)
{
    computer_data block;
    block.host_name = "server-2";
    block.cpu_usage = 12.5;
    block.memory_usage = 40;
    block.process_memory_usage = 123456;
    block.vram_usage = 50;
    block.disk_usage = 0.5;
    block.disk_bw = 3.25;
    block.gpu_usage = 7;
    block.gpu_temperature = -1;
    block.house_sync_rate = 59.94;
    block.gsync = true;
    block.net = std::numeric_limits<double>::quiet_NaN();
    block.fps = 60;
    block.task = 33;
    block.status = 5;
    block.master = true;
    block.version = "Sorvel 10.3.9639";

    const std::string periodic = computer_data_text(block, true);
    EXPECT_EQ(
        periodic.rfind("10\n<computer_data>\n<host_name>\nserver-2\n</host_name> <cpu_usage> 12.5 </cpu_usage> ", 0),
        0u)
        << periodic;
    EXPECT_NE(periodic.find("<gsync> 1 59.94 </gsync> <net> 0 </net> <fps> 60 </fps> <task> 33 </task> "),
              std::string::npos)
        << periodic;
    EXPECT_NE(periodic.find("\n<version>\nSorvel 10.3.9639\n</version>\n<master/>\n\n</computer_data>\n"),
              std::string::npos)
        << periodic;
    computer_data read;
    ASSERT_EQ(read_computer_data(periodic, read), 10);
    computer_data expected = block;
    expected.net = 0; // not a number: sent as 0
    EXPECT_EQ(read, expected);

    // The "GET_SYSTEM_STATE" answer leaves out net, task and master.
    const std::string answer = computer_data_text(block, false);
    for (const char* left_out : {"<net>", "<task>", "<master/>"})
        EXPECT_EQ(answer.find(left_out), std::string::npos) << left_out;
    ASSERT_EQ(read_computer_data(answer, read), 10);
    EXPECT_EQ(read.task, -1);
    EXPECT_FALSE(read.master);
    EXPECT_EQ(read.cpu_usage, 12.5);

    // An unknown tag between the values is passed over; the short form carries four values.
    ASSERT_EQ(read_computer_data("10\n<computer_data>\n<host_name>\nx\n</host_name> <cpu_usage> 3 </cpu_usage> "
                                 "<raid> 1 </raid> <fps> 25 </fps>\n</computer_data>\n",
                                 read),
              10);
    EXPECT_EQ(read.cpu_usage, 3);
    EXPECT_EQ(read.fps, 25);
    ASSERT_EQ(read_computer_data("8\n\nserver-2\n12.5 40 0.5 60", read), 8);
    EXPECT_EQ(read.host_name, "server-2");
    EXPECT_EQ(read.cpu_usage, 12.5);
    EXPECT_EQ(read.memory_usage, 40);
    EXPECT_EQ(read.disk_usage, 0.5);
    EXPECT_EQ(read.fps, 60);
    EXPECT_EQ(read_computer_data("14 aaaa", read), -1);
}

TEST(system_state, the_processor_share_uses_the_whole_counters)
{
    // Counters past 2^32 ticks, as a machine with many processors reaches within days: cut to 32 bits the
    // kernel counter would seem to run backwards between the two readings.
    const uint64_t base = (uint64_t(1) << 32) - 50;
    const linux_system::cpu_times previous{base, base + 10, 1000};
    const linux_system::cpu_times current{base + 60, base + 10 + 100, 1000 + 100}; // 60 idle of 200
    EXPECT_DOUBLE_EQ(linux_system::cpu_busy_percent(previous, current), 70.0);
    EXPECT_EQ(linux_system::cpu_busy_percent(current, current), 0.0);

    // /proc/stat of its own: the reading keeps the 64-bit values.
    const vesk::test::temp_dir proc;
    vesk::test::write_file(proc.file("stat"), "cpu  8589934592 10 4294967400 8589934600 100 5 6 7 0 0\ncpu0 1 2 3 4\n");
    const auto times = linux_system::read_cpu_times(proc.path().string());
    ASSERT_TRUE(times);
    EXPECT_EQ(times->idle, 8589934600ull + 100);
    EXPECT_EQ(times->user, 8589934592ull + 10 + 7);
    EXPECT_EQ(times->kernel, 4294967400ull + 5 + 6 + times->idle);
    EXPECT_FALSE(linux_system::read_cpu_times(proc.file("missing")));
}

// The machine moves while python starts (other processes allocate, write and run): python reads each value just
// before and just after ours, and ours lies between the two, within the tolerance of one reading.
void expect_between(double ours, double before, double after, double tolerance, const char* what)
{
    EXPECT_GE(ours, std::min(before, after) - tolerance) << what;
    EXPECT_LE(ours, std::max(before, after) + tolerance) << what;
}

TEST(system_state, the_linux_readings_agree_with_python_reading_the_same_files)
{
    const std::string python_memory = "d=dict((l.split()[0],int(l.split()[1])) for l in open('/proc/meminfo'));"
                                      "print((d['MemTotal:']-d['MemAvailable:'])/d['MemTotal:']*100)";
    const double memory_before = python_number(python_memory);
    const auto memory = linux_system::read_memory_load();
    ASSERT_TRUE(memory);
    expect_between(*memory, memory_before, python_number(python_memory), 2.0, "memory load");

    const vesk::test::temp_dir dir;
    const std::string statvfs = "import os; s=os.statvfs('" + dir.path().string() + "'); ";
    const double free_before = python_number(statvfs + "print(s.f_bavail*s.f_frsize)");
    const auto space = linux_system::read_disk_space(dir.path().string());
    ASSERT_TRUE(space);
    EXPECT_EQ(double(space->total_bytes), python_number(statvfs + "print(s.f_blocks*s.f_frsize)"));
    expect_between(double(space->free_bytes), free_before, python_number(statvfs + "print(s.f_bavail*s.f_frsize)"),
                   64.0 * 1048576, "free disk bytes");

    const auto resident = linux_system::read_process_resident_bytes();
    ASSERT_TRUE(resident);
    const double python_resident = python_number("import os; print(int(open('/proc/" + std::to_string(::getpid()) +
                                                 "/statm').read().split()[1])*os.sysconf('SC_PAGE_SIZE'))");
    EXPECT_NEAR(double(*resident), python_resident, 64.0 * 1048576);

    // User time only grows: ours lies between python's two readings.
    const std::string python_user = "f=open('/proc/stat').readline().split(); print(int(f[1])+int(f[2])+int(f[8]))";
    const double user_before = python_number(python_user);
    const auto times = linux_system::read_cpu_times();
    ASSERT_TRUE(times);
    expect_between(double(times->user), user_before, python_number(python_user), 0.0, "user time");
}

TEST(system_state, a_model_measures_its_block_and_answers_without_the_periodic_parts)
{
    events_test::loopback_adapters adapters;
    const vesk::test::temp_dir project;
    vesk::directory_manager::instance()->set_directory(vesk::project_directory, project.path().string() + "/");
    sorvel_model model(events_test::loopback_model_settings("state-test"));
    const std::string answer = model.write_computer_data();
    computer_data read;
    ASSERT_EQ(read_computer_data(answer, read), 10);
    const computer_data& local = model.local_data().system_state;
    EXPECT_EQ(read.host_name, "state-test");
    EXPECT_GE(local.cpu_usage, 0.0);
    EXPECT_GT(local.memory_usage, 0.0);
    EXPECT_GT(local.process_memory_usage, 0u);
    EXPECT_EQ(local.vram_usage, -1.0); // no NVIDIA memory query here
    EXPECT_GT(local.disk_usage, 0.0);
    EXPECT_LE(local.disk_usage, 1.0);
    EXPECT_EQ(local.task, -1.0);
    EXPECT_EQ(local.version, data::version_text);
    EXPECT_EQ(answer.find("<net>"), std::string::npos);

    // A peer's message fills its record only when the server list has it.
    computer_data peer;
    peer.host_name = "peer";
    peer.fps = 30;
    model.receive_computer_data(computer_data_text(peer, true));
    EXPECT_EQ(model.find_server_data("peer"), nullptr);
    model.get_data().get_or_create_sorvel_data("peer");
    model.receive_computer_data(computer_data_text(peer, true));
    ASSERT_NE(model.find_server_data("peer"), nullptr);
    EXPECT_EQ(model.find_server_data("peer")->system_state.fps, 30);
    EXPECT_GT(model.find_server_data("peer")->system_state.time, 0);
}

} // namespace
} // namespace sorvel
