// The secret store: key file made once with mode 0600, values sealed as one "sv1:" line that opens only under
// the same key file (copied between servers), damaged values and key files refused.

#include "tests/support/test_support.h"
#include "vesk/system/secret_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace vesk::system {
namespace {

TEST(SecretStore, KeyFileIsMadeOnceWithMode0600AndSharedByCopy)
{
    vesk::test::temp_dir folder;
    const std::string path = folder.file("config/vesk/secret.key");
    secret_store first(path);
    const std::string sealed = first.seal("show password");
    ASSERT_EQ(sealed.rfind("sv1:", 0), 0u);
    EXPECT_EQ(sealed.find_first_of(" \t\r\n"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    ASSERT_EQ(::stat(folder.file("config/vesk").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Another store on the same file (the program restarted) and one on a copy (another server) open it.
    const std::string key = vesk::test::read_file(path);
    EXPECT_EQ(secret_store(path).open(sealed), "show password");
    vesk::test::write_file(folder.file("server2.key"), key);
    EXPECT_EQ(secret_store(folder.file("server2.key")).open(sealed), "show password");
    EXPECT_EQ(vesk::test::read_file(path), key); // never replaced

    // A different key opens nothing; each seal takes a fresh nonce.
    EXPECT_EQ(secret_store(folder.file("other.key")).open(sealed), std::nullopt);
    EXPECT_NE(first.seal("show password"), sealed);
    EXPECT_EQ(first.open(first.seal("")), "");
}

TEST(SecretStore, DamagedValuesAndKeyFilesAreRefused)
{
    vesk::test::temp_dir folder;
    secret_store store(folder.file("secret.key"));
    const std::string sealed = store.seal("abc");
    std::string flipped = sealed;
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    for (const std::string& value :
         std::vector<std::string>{flipped, sealed.substr(0, sealed.size() - 4), "sv1:", "sv1:====", "sv1:@@@@", "abc",
                                  "sv2:" + sealed.substr(4), sealed + "AAAA", "sv1:" + std::string(70000, 'A')})
        EXPECT_EQ(store.open(value), std::nullopt) << value.substr(0, 40);

    // A key file of the wrong size is reported and left alone; nothing seals or opens with it.
    vesk::test::write_file(folder.file("short.key"), "tiny");
    secret_store broken(folder.file("short.key"));
    EXPECT_EQ(broken.seal("abc"), "");
    EXPECT_EQ(broken.open(sealed), std::nullopt);
    EXPECT_EQ(vesk::test::read_file(folder.file("short.key")), "tiny");
}

TEST(SecretStore, SealedPrefixTable)
{
    const struct {
        const char* text;
        bool sealed;
    } rows[] = {{"sv1:abc", true}, {"sv12:x", true},    {"sv1:", true}, {"sv:abc", false},
                {"sv1abc", false}, {"password", false}, {"", false},    {"SV1:abc", false}};
    for (const auto& row : rows)
        EXPECT_EQ(secret_store::looks_sealed(row.text), row.sealed) << row.text;
}

// Servers starting together on a shared folder end with one key, never two.
TEST(SecretStore, ConcurrentFirstUseMakesOneKey)
{
    vesk::test::temp_dir folder;
    const std::string path = folder.file("secret.key");
    std::vector<std::string> sealed(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < sealed.size(); ++i)
        threads.emplace_back([&, i] { sealed[i] = secret_store(path).seal("v" + std::to_string(i)); });
    for (auto& t : threads)
        t.join();
    secret_store reader(path);
    for (size_t i = 0; i < sealed.size(); ++i)
        EXPECT_EQ(reader.open(sealed[i]), "v" + std::to_string(i));
}

} // namespace
} // namespace vesk::system
