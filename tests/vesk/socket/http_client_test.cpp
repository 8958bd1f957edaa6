#include "vesk/socket/http_client.h"

#include "network_communication_test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <sstream>

namespace vesk::socket {
namespace {

using cluster_test::child_process;

std::string source_dir()
{
    const char* dir = std::getenv("VESK_SOURCE_DIR");
    return dir ? dir : VESK_SOURCE_DIR_FALLBACK;
}

// The peak resident size of this process so far, in KiB.
long peak_resident_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The test server, running for the whole suite: the API host on 127.0.0.1, another host on 127.0.0.2.
class http_client_test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!test::have_program("python3"))
            return;
        server_ = new child_process(
            {"python3", source_dir() + "/tests/vesk/socket/http_client_test_server.py", "user-x:secret-y"});
        std::string line;
        if (!server_->wait_line("port ", 10000, &line))
            return;
        std::istringstream ports(line.substr(5));
        std::string other;
        ports >> port_ >> other;
        base_ = "http://127.0.0.1:" + port_;
        other_ = "http://127.0.0.2:" + other;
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

    // The test server as the API host, reached over plain http.
    static http_client_settings settings(int64_t timeout_ms = 10000)
    {
        http_client_settings settings;
        settings.user = "user-x";
        settings.password = "secret-y";
        settings.api_host = base_;
        settings.allow_plain_http_credentials = true;
        settings.timeout_ms = timeout_ms;
        settings.connect_timeout_ms = timeout_ms;
        return settings;
    }
    static http_client client(int64_t timeout_ms = 10000) { return http_client(settings(timeout_ms)); }

    // The Authorization header the server received for a tag: "Basic ...", "none", or "never" (no request).
    static std::string seen(const std::string& tag) { return client().request_get(base_ + "/seen/" + tag).body; }
    static std::string new_tag()
    {
        static int count = 0;
        return "t" + std::to_string(++count);
    }

    static inline child_process* server_ = nullptr;
    static inline std::string port_;
    static inline std::string base_;
    static inline std::string other_;
};

TEST_F(http_client_test, get_with_basic_authentication_and_status_reports)
{
    const int64_t since = cluster_test::next_log_id();
    auto response = client().request_get(base_ + "/auth");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "welcome Sorvel/5.0");
    EXPECT_EQ(cluster_test::count_log("Http GET Request : " + base_ + "/auth returned with Status Code : 200", since),
              1);
    // The credential never reaches the log; its travel over plain http is warned about.
    EXPECT_EQ(cluster_test::count_log("secret-y", since), 0);
    EXPECT_EQ(cluster_test::count_log("sent unencrypted", since), 1);

    http_client_settings wrong = settings();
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

    // The default settings carry the documented credential, for no host until one is set, over https only,
    // and keep at most 64 MiB of an answer.
    const http_client_settings defaults = http_client::default_settings();
    EXPECT_EQ(defaults.user, "sorvelApiQel");
    EXPECT_EQ(defaults.password, "qm52WTR41zkp");
    EXPECT_EQ(defaults.api_host, "");
    EXPECT_FALSE(defaults.allow_plain_http_credentials);
    EXPECT_EQ(defaults.max_body_bytes, size_t{64} << 20);
}

TEST_F(http_client_test, credentials_go_only_to_the_api_host_and_over_plain_http_only_when_allowed)
{
    const std::string basic = "Basic dXNlci14OnNlY3JldC15"; // user-x:secret-y
    const std::string unused_port = std::to_string(cluster_test::free_port());
    struct request_case {
        const char* what;
        std::string api_host;
        bool allow_plain_http;
        std::string base;
        bool put;
        bool credentials;
    };
    const std::vector<request_case> cases = {
        {"the API host, plain http allowed", base_, true, base_, false, true},
        {"the API host, plain http allowed, a PUT", base_, true, base_, true, true},
        {"the API host written in capitals", "HTTP://127.0.0.1:" + port_, true, base_, false, true},
        {"the API host over plain http, not allowed", base_, false, base_, false, false},
        {"the API host over plain http, not allowed, a PUT", base_, false, base_, true, false},
        {"another host", base_, true, other_, false, false},
        {"another host, a PUT", base_, true, other_, true, false},
        {"the API host's address on another port", "http://127.0.0.1:" + unused_port, true, base_, false, false},
        {"an https API host on the same host and port", "https://127.0.0.1:" + port_, true, base_, false, false},
        {"an API host without a scheme is https", "127.0.0.1:" + port_, true, base_, false, false},
        {"no API host set", "", true, base_, false, false},
    };
    const int64_t since = cluster_test::next_log_id();
    int withheld = 0;
    for (const request_case& c : cases) {
        http_client_settings options = settings();
        options.api_host = c.api_host;
        options.allow_plain_http_credentials = c.allow_plain_http;
        const std::string tag = new_tag();
        const std::string url = c.base + "/record/" + tag;
        const http_response response =
            c.put ? http_client(options).request_put(url, "<a/>", 0) : http_client(options).request_get(url);
        EXPECT_EQ(response.body, "recorded") << c.what;
        EXPECT_EQ(seen(tag), c.credentials ? basic : "none") << c.what;
        withheld += c.credentials ? 0 : 1;
    }
    // Withheld credentials are said in the log, but not once per request.
    EXPECT_LE(cluster_test::count_log("credentials are not sent to", since), 2);
    EXPECT_GT(withheld, 2);
    EXPECT_EQ(cluster_test::count_log("secret-y", since), 0);

    // A redirect from the API host to another host is handed back, not followed with the credentials.
    const std::string tag = new_tag();
    const http_response moved = client().request_get(base_ + "/redirect/" + tag);
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(seen(tag), "never");
}

TEST_F(http_client_test, credential_decision_compares_scheme_host_and_port)
{
    // No request goes out here: these are the https cases the local server cannot answer.
    struct decision_case {
        std::string api_host;
        std::string url;
        http_credential_decision expected;
    };
    using enum http_credential_decision;
    const std::vector<decision_case> cases = {
        {"https://api.example.com", "https://api.example.com/v1/x?y=1", send},
        {"https://api.example.com", "https://API.Example.com:443/x", send},
        {"https://api.example.com/some/path", "https://api.example.com/other", send},
        {"api.example.com", "https://api.example.com/x", send},
        {"https://api.example.com:8443", "https://api.example.com:8443/x", send},
        {"https://api.example.com", "https://api.example.com:8443/x", not_api_host},
        {"https://api.example.com", "http://api.example.com/x", not_api_host},
        {"http://api.example.com", "http://api.example.com/x", plain_http},
        {"https://api.example.com", "https://api.example.com.evil.example/x", not_api_host},
        {"https://api.example.com", "https://api.example.com@evil.example/x", not_api_host},
        {"https://api.example.com", "https://evil.example/?https://api.example.com", not_api_host},
        {"https://api.example.com", "https://evil.example/", not_api_host},
        {"https://api.example.com", "not a url", not_api_host},
        {"", "https://api.example.com/x", not_api_host},
    };
    for (const decision_case& c : cases) {
        http_client_settings options;
        options.api_host = c.api_host;
        EXPECT_EQ(http_client(options).credential_decision(c.url), c.expected) << c.api_host << " / " << c.url;
    }
    http_client_settings plain;
    plain.api_host = "http://api.example.com";
    plain.allow_plain_http_credentials = true;
    EXPECT_EQ(http_client(plain).credential_decision("http://api.example.com:80/x"), send);
}

TEST_F(http_client_test, a_body_beyond_the_limit_fails_the_request_and_is_not_kept)
{
    constexpr size_t limit = size_t{1} << 20;
    http_client_settings options = settings();
    options.max_body_bytes = limit;
    const http_client limited(options);
    const std::string limit_text = "larger than the limit of " + std::to_string(limit) + " bytes";

    // A body of exactly the limit is kept whole, with or without its length announced.
    for (const char* path : {"/big/", "/unsized/"}) {
        const http_response response = limited.request_get(base_ + path + std::to_string(limit));
        EXPECT_EQ(response.status, 200) << path;
        EXPECT_EQ(response.body.size(), limit) << path;
    }

    // One byte more, or a quarter of a gigabyte, fails; the process never holds that much.
    const long peak_before = peak_resident_kib();
    for (const char* path : {"/big/", "/unsized/"}) {
        for (const size_t size : {limit + 1, size_t{256} << 20}) {
            const int64_t since = cluster_test::next_log_id();
            const std::string url = base_ + path + std::to_string(size);
            const http_response response = limited.request_get(url);
            EXPECT_EQ(response.body, "Request GET Failed") << url;
            EXPECT_EQ(cluster_test::count_log("http_client::request_get : " + url +
                                                  " failed with error : the "
                                                  "response body is " +
                                                  limit_text,
                                              since),
                      1)
                << url;
        }
    }
    EXPECT_LT(peak_resident_kib() - peak_before, 64 * 1024) << "the refused bodies were held in memory";

    // The answer to a PUT is held to the same limit.
    options.max_body_bytes = 1024;
    const int64_t since = cluster_test::next_log_id();
    const http_response echoed = http_client(options).request_put(base_ + "/echo", std::string(2000, 'e'), 0);
    EXPECT_EQ(echoed.body, "Request PUT Failed");
    EXPECT_EQ(cluster_test::count_log("http_client::request_put : " + base_ +
                                          "/echo failed with error : the "
                                          "response body is larger than the limit of 1024 bytes",
                                      since),
              1);

    // The body grows by doubling, but its storage never passes the limit either.
    http_response response;
    http_client::body_sink sink{&response, limit};
    std::string piece(300 * 1024, 'p');
    size_t taken = 0;
    for (int i = 0; i < 10; ++i)
        taken += http_client::append_body(piece.data(), 1, piece.size(), &sink);
    EXPECT_EQ(taken, 3 * piece.size());
    EXPECT_TRUE(sink.over_limit);
    EXPECT_EQ(response.body.size(), 3 * piece.size());
    EXPECT_LE(response.body.capacity(), limit);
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
