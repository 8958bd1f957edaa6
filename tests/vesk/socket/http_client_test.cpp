#include "vesk/socket/http_client.h"

#include "network_communication_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vesk::socket {
namespace {

using cluster_test::child_process;

std::string source_dir()
{
    const char* dir = std::getenv("VESK_SOURCE_DIR");
    return dir ? dir : VESK_SOURCE_DIR_FALLBACK;
}

// The test server, running for the whole suite.
class http_client_test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!test::have_program("python3"))
            return;
        server_ = new child_process({"python3", source_dir() + "/tests/vesk/socket/http_client_test_server.py",
                                     "user-x:secret-y"});
        std::string line;
        if (server_->wait_line("port ", 10000, &line))
            base_ = "http://127.0.0.1:" + line.substr(5);
    }
    static void TearDownTestSuite()
    {
        if (server_)
            server_->stop(0); // it serves until killed
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        VESK_REQUIRE_TOOL(test::missing_program("python3", "python3"));
        ASSERT_FALSE(base_.empty()) << "python3 could not start the local HTTP test server";
    }

    static http_client client(int64_t timeout_ms = 10000)
    {
        http_client_settings settings;
        settings.user = "user-x";
        settings.password = "secret-y";
        settings.timeout_ms = timeout_ms;
        settings.connect_timeout_ms = timeout_ms;
        return http_client(settings);
    }

    static inline child_process* server_ = nullptr;
    static inline std::string base_;
};

TEST_F(http_client_test, get_with_basic_authentication_and_status_reports)
{
    const int64_t since = cluster_test::next_log_id();
    auto response = client().request_get(base_ + "/auth");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "welcome Sorvel/5.0");
    EXPECT_EQ(cluster_test::count_log("Http GET Request : " + base_ + "/auth returned with Status Code : 200", since), 1);
    // The credential never reaches the log; its travel over plain http is warned about.
    EXPECT_EQ(cluster_test::count_log("secret-y", since), 0);
    EXPECT_EQ(cluster_test::count_log("sent unencrypted", since), 1);

    http_client_settings wrong;
    wrong.password = "nope";
    response = http_client(wrong).request_get(base_ + "/auth");
    EXPECT_EQ(response.status, 401);

    response = client().request_get(base_ + "/missing");
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "not here");

    // A user name and password written into the URL are not logged either.
    const std::string with_user = "http://someone:hidden-pw@" + base_.substr(7) + "/ok";
    response = client().request_get(with_user);
    EXPECT_EQ(response.body, "hello");
    EXPECT_EQ(cluster_test::count_log("hidden-pw", since), 0);

    // The default settings carry the documented credential.
    EXPECT_EQ(http_client::default_settings().user, "sorvelApiQel");
}

TEST_F(http_client_test, put_sends_the_body_with_its_content_type)
{
    auto response = client().request_put(base_ + "/echo", "<a>\xc3\xa9</a>", 0);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "application/xml; charset=UTF-8|9|<a>\xc3\xa9</a>");
    response = client().request_put(base_ + "/echo", "", 0);
    EXPECT_EQ(response.body, "application/xml; charset=UTF-8|0|");
    response = client().request_put(base_ + "/echo", "x", 5);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.body, "Request PUT Failed");
}

TEST_F(http_client_test, refused_closed_slow_and_foreign_requests_fail_within_their_bounds)
{
    const int closed_port = cluster_test::free_port();
    const int64_t since = cluster_test::next_log_id();
    auto response = client().request_get("http://127.0.0.1:" + std::to_string(closed_port) + "/x");
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.body, "Request GET Failed");
    EXPECT_EQ(cluster_test::count_log("failed with error : Couldn't connect to server", since), 1);

    response = client().request_put("http://127.0.0.1:" + std::to_string(closed_port) + "/x", "body", 0);
    EXPECT_EQ(response.body, "Request PUT Failed");

    // A server that never answers: the GET ends at its time-out like the PUT.
    const auto start = std::chrono::steady_clock::now();
    response = client(1000).request_get(base_ + "/slow");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.body, "Request GET Failed");
    EXPECT_LT(elapsed, std::chrono::seconds(20)) << "bounded well below the server's 30 s delay";
    EXPECT_EQ(cluster_test::count_log("Timeout was reached", since), 1);

    // Closed without an answer: failed, but not logged as a failure.
    const int64_t before_close = cluster_test::next_log_id();
    response = client().request_get(base_ + "/close");
    EXPECT_EQ(response.body, "Request GET Failed");
    EXPECT_EQ(cluster_test::count_log("failed with error", before_close), 0);

    // Only HTTP and HTTPS: a file URL is refused.
    response = client().request_get("file:///etc/hostname");
    EXPECT_EQ(response.body, "Request GET Failed");
}

} // namespace
} // namespace vesk::socket
