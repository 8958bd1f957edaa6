#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk::socket {

// The answer of one request.
struct http_response {
    int status = 0;   // the HTTP response code (0 when no response was read or nothing was requested)
    std::string body; // the body, or "Request GET Failed" / "Request PUT Failed" when the transfer failed
};

// Content types of a PUT, by index.
inline constexpr std::array<const char*, 1> http_content_types = {"application/xml"};

// Credentials and bounds of the requests. The credentials are sent with HTTP basic authentication on
// every request and never written to the log.
struct http_client_settings {
    std::string user = "sorvelApiQel";
    std::string password = "qm52WTR41zkp";
    int64_t connect_timeout_ms = 10000; // connection set-up
    int64_t timeout_ms = 10000;         // the whole transfer
};

// One HTTP or HTTPS request per call, through libcurl's easy interface, blocking until it ends (at most
// the time-outs). User agent "Sorvel/5.0", "Accept-Language: en-us,en;q=0.5", TLS peer and host
// verification on, only the http and https schemes. Failures are logged under "curl" and reported in the
// response; nothing throws. A warning (at most one per 5 s) says when the credentials would travel over
// plain http.
//
// Threads: any thread; each call has its own handle.
class http_client {
public:
    // With the process-wide settings as they are now.
    http_client();
    explicit http_client(http_client_settings settings);

    // The settings of clients made from now on with the default constructor.
    static void set_default_settings(const http_client_settings& settings);
    static http_client_settings default_settings();

    http_response request_get(const std::string& url) const;
    // The text goes out as it is (texts are UTF-8 here), with "Content-Type: " the type and
    // "; charset=UTF-8".
    http_response request_put(const std::string& url, const std::string& text, int content_type_index) const;

    // libcurl callbacks: append received bytes to an http_response; copy request bytes from a cursor.
    static size_t append_body(char* data, size_t size, size_t count, void* response);
    static size_t read_body(char* buffer, size_t size, size_t count, void* cursor);
    // "Http <method> Request : <url> returned with Status Code : <status>", WARNING from 400 on, else INFO.
    static void log_status(const std::string& method, const std::string& url, int status);
    // The URL without any user name or password in it, as the log shows it.
    static std::string loggable_url(const std::string& url);

private:
    void warn_if_plain_http(const std::string& url) const;

    http_client_settings settings_;
};

} // namespace vesk::socket
