#include "vesk/system/file_stream.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vesk::system {
namespace {

std::string random_bytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Memory on the cluster grid, as callers of direct reads and writes hold it.
struct aligned_block {
    explicit aligned_block(size_t size) : bytes(file_stream_detail::allocate_aligned(size)), size(size) {}
    unsigned char* data() { return bytes.get(); }
    file_stream_detail::aligned_bytes bytes;
    size_t size;
};

constexpr uint32_t direct_flags = file_flag_overlapped | file_flag_no_buffering;

class file_stream_reader : public ::testing::TestWithParam<uint32_t> {};

TEST_P(file_stream_reader, reads_to_the_end_and_stops_at_eof)
{
    test::temp_dir dir;
    const std::string content = random_bytes(10000, 1);
    test::write_file(dir.file("f.bin"), content);

    ifile_stream in;
    in.open(dir.file("f.bin"), 0, GetParam());
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(in.size(), 10000u);

    // A whole read from the grid, then 100 bytes asked 40 before the end: 40 read, eof.
    aligned_block block(8192);
    in.read(block.data(), 8192);
    EXPECT_EQ(in.last_read_count(), 8192u);
    EXPECT_EQ(0, std::memcmp(block.data(), content.data(), 8192));
    EXPECT_TRUE(in.seek(9960, 0));
    char tail[100] = {};
    in.read(tail, 100);
    EXPECT_EQ(in.last_read_count(), 40u);
    EXPECT_EQ(in.position(), 10000u);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(0, std::memcmp(tail, content.data() + 9960, 40));

    // At the end nothing is read and the count stays; seek is refused until clear().
    in.read(tail, 10);
    EXPECT_EQ(in.last_read_count(), 40u);
    EXPECT_FALSE(in.seek(0, 0));
    EXPECT_EQ(in.position(), 10000u);
    in.set_position(5);
    EXPECT_EQ(in.position(), 5u);
    in.clear();
    EXPECT_TRUE(in.seek(-10, 2));
    EXPECT_EQ(in.position(), 9990u);
    EXPECT_TRUE(in.seek(3, 1));
    EXPECT_EQ(in.position(), 9993u);

    // An odd offset into odd memory reads the right bytes in direct mode too.
    in.set_position(1234);
    in.read(tail + 1, 77);
    EXPECT_EQ(in.last_read_count(), 77u);
    EXPECT_EQ(0, std::memcmp(tail + 1, content.data() + 1234, 77));
}

TEST_P(file_stream_reader, reads_beyond_4_gib)
{
    test::temp_dir dir;
    const std::string path = dir.file("big.bin");
    const uint64_t offset = (4ull << 30) + (512ull << 20); // 4.5 GiB, on the grid
    const std::string marker = random_bytes(cluster_size, 2);
    {
        const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(::pwrite(handle, marker.data(), marker.size(), static_cast<off_t>(offset)),
                  static_cast<ssize_t>(marker.size()));
        ::close(handle);
    }
    ifile_stream in;
    in.open(path, 0, GetParam());
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(in.size(), offset + cluster_size);
    in.set_position(offset);
    aligned_block block(cluster_size);
    in.read(block.data(), cluster_size);
    EXPECT_EQ(in.last_read_count(), cluster_size);
    EXPECT_EQ(0, std::memcmp(block.data(), marker.data(), cluster_size));
}

INSTANTIATE_TEST_SUITE_P(modes, file_stream_reader, ::testing::Values(0u, direct_flags));

TEST(file_stream, open_refuses_missing_files_and_folders)
{
    test::temp_dir dir;
    ifile_stream in;
    in.open(dir.file("missing"), 0, 0);
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
    in.open(dir.path().string(), 0, 0);
    EXPECT_FALSE(in.is_open());

    ofile_stream out;
    out.open(dir.path().string(), 0, 0);
    EXPECT_FALSE(out.is_open());
    EXPECT_FALSE(out.good());
    out.open(dir.file("no/such/folder/x"), 0, 0);
    EXPECT_FALSE(out.is_open());
}

TEST(file_stream, open_truncates_or_appends)
{
    test::temp_dir dir;
    const std::string path = dir.file("f.bin");
    test::write_file(path, "0123456789");

    ofile_stream out;
    out.open(path, append_mode, 0);
    ASSERT_TRUE(out.is_open());
    EXPECT_EQ(out.tell(false), 10u);
    out.write("ab", 2);
    out.close();
    EXPECT_EQ(test::read_file(path), "0123456789ab");

    out.open(path, 0, 0);
    ASSERT_TRUE(out.is_open());
    EXPECT_EQ(out.size(), 0u);
    out.write("xyz", 3);
    out.close();
    EXPECT_EQ(test::read_file(path), "xyz");
}

TEST(file_stream, buffer_size_is_whole_clusters)
{
    test::temp_dir dir;
    ofile_stream out;
    out.open(dir.file("f.bin"), 0, 0);
    out.set_buffer_size(5000);
    EXPECT_EQ(out.buffer_size(), 8192u);
    out.write("abc", 3);
    out.set_buffer_size(8192); // same size: the buffered bytes stay
    EXPECT_EQ(out.tell(true), 3u);
    EXPECT_EQ(out.tell(false), 0u);
    // Another size writes the buffered bytes (one padded cluster) before the buffer goes.
    out.set_buffer_size(0);
    EXPECT_EQ(out.buffer_size(), 0u);
    EXPECT_EQ(out.tell(false), cluster_size);
    out.set_file_size(3);
    out.close();
    EXPECT_EQ(test::read_file(dir.file("f.bin")), "abc");
}

// The same writer behaviour in the cache and with direct I/O (on /tmp's file system, and on tmpfs,
// which may refuse O_DIRECT).
class file_stream_writer : public ::testing::TestWithParam<uint32_t> {};

TEST_P(file_stream_writer, pads_the_last_cluster_with_zeros_and_cuts_it)
{
    test::temp_dir dir;
    const std::string path = dir.file("f.bin");
    const std::string full = random_bytes(8192, 3);
    const std::string part = random_bytes(100, 4);

    ofile_stream out;
    out.open(path, 0, GetParam());
    ASSERT_TRUE(out.is_open());
    out.set_buffer_size(8192);
    out.write(full.data(), full.size()); // fills the buffer
    out.write(part.data(), part.size()); // overflows: the full buffer goes out, 100 bytes wait
    EXPECT_EQ(out.tell(false), 8192u);
    EXPECT_EQ(out.tell(true), 8292u);
    out.flush();
    EXPECT_EQ(out.tell(false), 8192u + cluster_size);
    EXPECT_TRUE(out.good());

    // Before the cut the tail of the last cluster is zeros, not what the buffer held before.
    std::string expected = full + part + std::string(cluster_size - 100, '\0');
    EXPECT_EQ(test::read_file(path), expected);

    out.set_file_size(8292);
    EXPECT_EQ(out.tell(false), 0u);
    EXPECT_EQ(out.size(), 8292u);
    out.close();
    EXPECT_EQ(test::read_file(path), full + part);
}

TEST_P(file_stream_writer, large_writes_pass_the_buffer)
{
    test::temp_dir dir;
    const std::string path = dir.file("f.bin");
    const std::string small = random_bytes(10, 5);
    const std::string large = random_bytes(20000, 6);

    ofile_stream out;
    out.open(path, 0, GetParam());
    out.set_buffer_size(cluster_size);
    out.write(small.data(), small.size());
    out.write(large.data(), large.size()); // buffered bytes padded first, then the block unpadded
    EXPECT_EQ(out.tell(false), cluster_size + large.size());
    EXPECT_EQ(out.size(), cluster_size + large.size());

    // Direct writes from the caller's (aligned) memory land at the returned offset.
    aligned_block block(cluster_size);
    std::memset(block.data(), 0x5A, cluster_size);
    out.set_position(3 * cluster_size);
    EXPECT_EQ(out.write_direct(block.data(), cluster_size), 3u * cluster_size);
    EXPECT_EQ(out.tell(false), 4u * cluster_size);
    EXPECT_EQ(out.size(), cluster_size + large.size());
    out.close();
    EXPECT_TRUE(out.good());

    // The direct block overwrote one cluster in the middle of the large block.
    std::string expected = small + std::string(cluster_size - small.size(), '\0') + large;
    expected.replace(3 * cluster_size, cluster_size, std::string(cluster_size, '\x5A'));
    EXPECT_EQ(test::read_file(path), expected);
}

TEST_P(file_stream_writer, set_position_off_the_grid_stops_buffering_seek_does_not)
{
    test::temp_dir dir;
    ofile_stream out;
    out.open(dir.file("f.bin"), 0, GetParam());
    out.set_buffer_size(8192);
    EXPECT_TRUE(out.seek(1000, 0));
    EXPECT_EQ(out.buffer_size(), 8192u);
    out.set_position(1000);
    EXPECT_EQ(out.buffer_size(), 0u);
    out.write("hello", 5);
    EXPECT_EQ(out.tell(false), 1005u);
    out.close();
    const std::string written = test::read_file(dir.file("f.bin"));
    ASSERT_EQ(written.size(), 1005u);
    EXPECT_EQ(written.substr(1000), "hello");
}

// Writes run off the caller's thread; whatever runs them must be gone once the stream is closed or destroyed, also
// with a write still in flight, which lands whole first.
TEST_P(file_stream_writer, close_and_destruction_finish_the_write_in_flight_and_leave_no_thread_behind)
{
    test::temp_dir dir;
    const std::string content = random_bytes(8 << 20, 9);
    const size_t before = test::thread_count();
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        const std::string path = dir.file(destroy ? "destroyed.bin" : "closed.bin");
        {
            ofile_stream out;
            out.open(path, 0, GetParam());
            ASSERT_TRUE(out.is_open());
            out.write(content.data(), content.size());
            if (!destroy) {
                out.close();
                EXPECT_TRUE(out.good());
                EXPECT_EQ(test::thread_count(), before);
            }
        }
        EXPECT_EQ(test::thread_count(), before);
        EXPECT_TRUE(test::read_file(path) == content);
    }
}

INSTANTIATE_TEST_SUITE_P(modes, file_stream_writer, ::testing::Values(0u, direct_flags));

TEST(file_stream, direct_io_on_tmpfs_works_through_the_cache_when_refused)
{
    if (::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable /dev/shm";
    char pattern[] = "/dev/shm/vesk_file_stream_XXXXXX";
    const int handle = ::mkstemp(pattern);
    ASSERT_GE(handle, 0);
    ::close(handle);
    const std::string path = pattern;
    const std::string content = random_bytes(3 * cluster_size + 17, 7);

    ofile_stream out;
    out.open(path, 0, direct_flags);
    ASSERT_TRUE(out.is_open());
    out.set_buffer_size(2 * cluster_size);
    out.write(content.data(), content.size());
    const uint64_t length = out.tell(true);
    out.set_file_size(length);
    out.close();
    EXPECT_TRUE(out.good());

    ifile_stream in;
    in.open(path, 0, direct_flags);
    ASSERT_TRUE(in.is_open());
    std::string back(content.size(), '\0');
    in.read(back.data(), back.size());
    EXPECT_EQ(back, content);
    ::unlink(path.c_str());
}

// A write the disk refuses (here the process's file-size limit, as a full disk would) is reported
// and leaves the stream failed; nothing more is written until clear().
TEST(file_stream, failed_writes_leave_the_stream_failed)
{
    test::temp_dir dir;
    const std::string path = dir.file("f.bin");
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 2 * cluster_size;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    const std::string content = random_bytes(4 * cluster_size, 8);
    ofile_stream out;
    out.open(path, 0, 0);
    out.write(content.data(), content.size());
    EXPECT_EQ(out.tell(false), 0u); // the position stays where the failed write began
    EXPECT_FALSE(out.good());
    out.write(content.data(), 10);
    EXPECT_EQ(out.tell(false), 0u);
    out.close();

    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(out.good());
}

TEST(file_stream, open_file_opens_or_reports)
{
    test::temp_dir dir;
    std::FILE* file = system_tools::open_file(dir.file("a.txt"), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_GE(std::fputs("text", file), 0);
    std::fclose(file);
    file = system_tools::open_file(dir.file("a.txt"), "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(system_tools::open_file(dir.file("missing/a.txt"), "rb"), nullptr);
}

TEST(file_stream, cluster_size_is_the_same_for_every_drive)
{
    EXPECT_EQ(get_cluster_size("C:"), 4096u);
    EXPECT_EQ(get_cluster_size(""), 4096u);
}

} // namespace
} // namespace vesk::system
