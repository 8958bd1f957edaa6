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

// Credentials and bounds of the requests. The credentials are sent with HTTP basic authentication, never
// written to the log, and only to the API host: a request to any other scheme, host or port goes without
// them, and so does one over plain http unless allow_plain_http_credentials is on.
struct http_client_settings {
    std::string user = "sorvelApiQel";
    std::string password = "qm52WTR41zkp";
    // The one place the credentials go, as "https://host" or "https://host:port" (a host alone means https;
    // a path is ignored). Empty: no request carries them.
    std::string api_host;
    // Lets the credentials travel unencrypted to an API host given with http:// (a test server, a closed
    // network). Off, they go over https only.
    bool allow_plain_http_credentials = false;
    // The longest response body kept in memory, 64 MiB. A longer answer is cut off there and the request fails.
    size_t max_body_bytes = size_t{64} << 20;
    int64_t connect_timeout_ms = 10000; // connection set-up
    int64_t timeout_ms = 10000;         // the whole transfer
};

// Whether a request carries the credentials, and why not.
enum class http_credential_decision {
    send,         // the API host over https, or over http where that is allowed
    not_api_host, // another scheme, host or port than the API host (or no API host set, or no usable URL)
    plain_http,   // the API host over http, which the settings do not allow
};

// One HTTP or HTTPS request per call, through libcurl's easy interface, blocking until it ends (at most
// the time-outs). User agent "Sorvel/5.0", "Accept-Language: en-us,en;q=0.5", TLS peer and host
// verification on, only the http and https schemes, redirects returned to the caller rather than followed
// (so the credentials never follow one elsewhere). Failures are logged under "curl" and reported in the
// response; nothing throws. A warning (at most one per 5 s) says when the credentials travel over plain
// http, and an information line (at most one per 5 s for each reason) when a request goes without them.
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

    // Where the credentials may go, from the URL's scheme, host and port (default ports filled in).
    http_credential_decision credential_decision(const std::string& url) const;

    // Where append_body writes: the response, and how much of a body it may keep.
    struct body_sink {
        http_response* response = nullptr;
        size_t max_bytes = 0;
        bool over_limit = false; // set when a piece did not fit; libcurl then ends the transfer
    };

    // libcurl callbacks: append received bytes to a body_sink's response (refusing the piece that would take
    // the body past its limit, so no more than the limit is ever held); copy request bytes from a cursor.
    static size_t append_body(char* data, size_t size, size_t count, void* sink);
    static size_t read_body(char* buffer, size_t size, size_t count, void* cursor);
    // "Http <method> Request : <url> returned with Status Code : <status>", WARNING from 400 on, else INFO.
    static void log_status(const std::string& method, const std::string& url, int status);
    // The URL without any user name or password in it, as the log shows it.
    static std::string loggable_url(const std::string& url);

private:
    // The decision for the URL, with the warning or information line it calls for.
    bool credentials_go_to(const std::string& url) const;
    // The decision, and whether the request would go over plain http (when it matches the API host).
    http_credential_decision credential_decision(const std::string& url, bool* over_plain_http) const;
    void log_failure(const char* method, const std::string& url, int code, bool over_limit) const;

    http_client_settings settings_;
};

} // namespace vesk::socket
