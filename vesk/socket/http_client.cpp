#include "vesk/socket/http_client.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/timing/clock/clocks.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace vesk::socket {

namespace http_client_detail {

constexpr const char* user_agent = "Sorvel/5.0";
constexpr const char* accept_language = "Accept-Language: en-us,en;q=0.5";

std::mutex& settings_mutex()
{
    static std::mutex mutex;
    return mutex;
}

http_client_settings& shared_settings()
{
    static http_client_settings settings;
    return settings;
}

// libcurl's process-wide set-up is not thread safe: made once, before the first handle.
void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct body_cursor {
    const char* data = nullptr;
    size_t left = 0;
};

// Frees the handle and the header list however the request ends.
struct request_handles {
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    ~request_handles()
    {
        if (headers)
            curl_slist_free_all(headers);
        if (curl)
            curl_easy_cleanup(curl);
    }
};

void set_common_options(CURL* curl, const http_client_settings& settings, const std::string* credential)
{
    curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent);
    if (credential) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERPWD, credential->c_str());
    }
    // A redirect goes back to the caller as its 3xx answer: following it would take the request, and with
    // unrestricted authentication the credentials, to a host nobody configured.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // A declared length beyond the limit ends the transfer before the body; append_body holds the line for
    // bodies of unknown length.
    const auto largest = static_cast<size_t>(std::numeric_limits<curl_off_t>::max());
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min(settings.max_body_bytes, largest)));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<int64_t>(settings.connect_timeout_ms, 1)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(settings.timeout_ms, 1)));
    // Time-outs without signals: requests run on many threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A URL from a show file reaches HTTP servers only (no file:, no other protocols).
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

// What was received is dropped with its storage, which can be as large as the body limit.
void replace_body(http_response& response, const char* text)
{
    std::string(text).swap(response.body);
}

report_limiter& plain_http_report()
{
    static report_limiter limiter(5000);
    return limiter;
}

report_limiter& withheld_report(http_credential_decision decision)
{
    static report_limiter not_api_host(5000);
    static report_limiter plain_http(5000);
    return decision == http_credential_decision::plain_http ? plain_http : not_api_host;
}

struct url_origin {
    std::string scheme;
    std::string host;
    std::string port;
};

// The scheme, host and port of a URL as libcurl reads it (lower case, the scheme's default port filled in);
// nothing when libcurl reads no URL there.
std::optional<url_origin> origin_of(const std::string& url, unsigned int flags)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), flags) != CURLUE_OK)
        return std::nullopt;
    auto part = [&](CURLUPart which, unsigned int get_flags, std::string& out) {
        char* value = nullptr;
        if (curl_url_get(handle.get(), which, &value, get_flags) != CURLUE_OK || !value)
            return false;
        out = string_utils::to_lower(value);
        curl_free(value);
        return true;
    };
    url_origin origin;
    if (!part(CURLUPART_SCHEME, 0, origin.scheme) || !part(CURLUPART_HOST, 0, origin.host) ||
        !part(CURLUPART_PORT, CURLU_DEFAULT_PORT, origin.port))
        return std::nullopt;
    return origin;
}

} // namespace http_client_detail

http_client::http_client() : settings_(default_settings()) {}

http_client::http_client(http_client_settings settings) : settings_(std::move(settings)) {}

void http_client::set_default_settings(const http_client_settings& settings)
{
    std::lock_guard<std::mutex> lock(http_client_detail::settings_mutex());
    http_client_detail::shared_settings() = settings;
}

http_client_settings http_client::default_settings()
{
    std::lock_guard<std::mutex> lock(http_client_detail::settings_mutex());
    return http_client_detail::shared_settings();
}

size_t http_client::append_body(char* data, size_t size, size_t count, void* sink)
{
    auto* target = static_cast<body_sink*>(sink);
    std::string& body = target->response->body;
    const size_t bytes = size * count;
    if (body.size() > target->max_bytes || bytes > target->max_bytes - body.size()) {
        // Less than offered: libcurl ends the transfer with a write error.
        target->over_limit = true;
        return 0;
    }
    // Grow by doubling, but never past the limit. A fresh string is sized exactly: reserve() on the body
    // itself may round up to twice its old storage.
    if (body.size() + bytes > body.capacity()) {
        std::string grown;
        grown.reserve(std::min(target->max_bytes, std::max(body.size() + bytes, body.capacity() * 2)));
        grown.append(body);
        body.swap(grown);
    }
    body.append(data, bytes);
    return bytes;
}

size_t http_client::read_body(char* buffer, size_t size, size_t count, void* cursor)
{
    auto* body = static_cast<http_client_detail::body_cursor*>(cursor);
    const size_t bytes = std::min(body->left, size * count);
    if (bytes > 0)
        std::memcpy(buffer, body->data, bytes);
    body->data += bytes;
    body->left -= bytes;
    return bytes;
}

void http_client::log_status(const std::string& method, const std::string& url, int status)
{
    log_stream& stream = status >= 400 ? log_warning : log_info;
    stream << log_module("curl") << "Http " << method << " Request : " << loggable_url(url)
           << " returned with Status Code : " << status << log_end();
}

std::string http_client::loggable_url(const std::string& url)
{
    const size_t scheme_end = url.find("://");
    const size_t authority = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    const size_t authority_end = url.find_first_of("/?#", authority);
    const size_t at = url.rfind('@', authority_end == std::string::npos ? std::string::npos : authority_end);
    if (at == std::string::npos || at < authority)
        return url;
    return url.substr(0, authority) + url.substr(at + 1);
}

http_credential_decision http_client::credential_decision(const std::string& url) const
{
    return credential_decision(url, nullptr);
}

http_credential_decision http_client::credential_decision(const std::string& url, bool* over_plain_http) const
{
    if (over_plain_http != nullptr)
        *over_plain_http = false;
    if (settings_.api_host.empty())
        return http_credential_decision::not_api_host;
    // A host alone names an https API host; a request without a scheme is guessed as libcurl sends it.
    const auto api = http_client_detail::origin_of(settings_.api_host, CURLU_DEFAULT_SCHEME);
    const auto target = http_client_detail::origin_of(url, CURLU_GUESS_SCHEME);
    if (!api || !target || api->scheme != target->scheme || api->host != target->host || api->port != target->port)
        return http_credential_decision::not_api_host;
    if (target->scheme == "https")
        return http_credential_decision::send;
    if (over_plain_http != nullptr)
        *over_plain_http = target->scheme == "http";
    if (target->scheme == "http")
        return settings_.allow_plain_http_credentials ? http_credential_decision::send
                                                      : http_credential_decision::plain_http;
    return http_credential_decision::not_api_host;
}

bool http_client::credentials_go_to(const std::string& url) const
{
    if (settings_.user.empty() && settings_.password.empty())
        return false;
    bool over_plain_http = false;
    const http_credential_decision decision = credential_decision(url, &over_plain_http);
    const uint64_t now = timing::get_milliseconds64();
    if (decision == http_credential_decision::send) {
        auto& report = http_client_detail::plain_http_report();
        if (over_plain_http && report.due(now)) {
            report.take_count();
            log_warning << log_module("curl")
                        << "http_client : the basic-authentication credentials are sent unencrypted to "
                        << loggable_url(url) << " (plain http). Use an https address to protect them."
                        << repeated_report_note << log_end();
        }
        return true;
    }
    auto& report = http_client_detail::withheld_report(decision);
    if (report.due(now)) {
        report.take_count();
        if (decision == http_credential_decision::plain_http)
            log_info << log_module("curl") << "http_client : the basic-authentication credentials are not sent to "
                     << loggable_url(url)
                     << " over plain http. Use an https address, or allow_plain_http_credentials on a trusted network."
                     << repeated_report_note << log_end();
        else
            log_info << log_module("curl") << "http_client : the basic-authentication credentials are not sent to "
                     << loggable_url(url) << ", which is not the API host "
                     << (settings_.api_host.empty() ? std::string("(none is set)") : loggable_url(settings_.api_host))
                     << ". Set api_host to the address that should receive them." << repeated_report_note << log_end();
    }
    return false;
}

void http_client::log_failure(const char* method, const std::string& url, int code, bool over_limit) const
{
    if (over_limit || code == CURLE_FILESIZE_EXCEEDED)
        log_warning << log_module("curl") << "http_client::request_" << method << " : " << loggable_url(url)
                    << " failed with error : the response body is larger than the limit of " << settings_.max_body_bytes
                    << " bytes (max_body_bytes); nothing beyond it was kept. Raise max_body_bytes if this "
                       "server's answers are meant to be that large."
                    << log_end();
    else
        log_warning << log_module("curl") << "http_client::request_" << method << " : " << loggable_url(url)
                    << " failed with error : " << curl_easy_strerror(static_cast<CURLcode>(code)) << log_end();
}

http_response http_client::request_get(const std::string& url) const
{
    http_response response;
    http_client_detail::global_init();
    http_client_detail::request_handles handles;
    handles.curl = curl_easy_init();
    if (!handles.curl) {
        log_warning << log_module("curl") << "http_client::request_get : failed call to curl_easy_init" << log_end();
        return response;
    }
    const std::string credential = settings_.user + ":" + settings_.password;
    CURL* curl = handles.curl;
    http_client_detail::set_common_options(curl, settings_, credentials_go_to(url) ? &credential : nullptr);
    handles.headers = curl_slist_append(nullptr, http_client_detail::accept_language);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handles.headers);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    body_sink sink{&response, settings_.max_body_bytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &http_client::append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        // A server that closes without answering is common for devices; the body still says it failed.
        if (result != CURLE_GOT_NOTHING)
            log_failure("get", url, result, sink.over_limit);
        http_client_detail::replace_body(response, "Request GET Failed");
    }
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        status = 0;
    response.status = static_cast<int>(status);
    log_status("GET", url, response.status);
    return response;
}

http_response http_client::request_put(const std::string& url, const std::string& text, int content_type_index) const
{
    http_response response;
    if (!VESK_ASSERT(content_type_index >= 0 && content_type_index < static_cast<int>(http_content_types.size()),
                     "http_client::request_put : unknown content type index")) {
        response.body = "Request PUT Failed";
        return response;
    }
    const std::string content_type =
        std::string("Content-Type: ") + http_content_types[static_cast<size_t>(content_type_index)] + "; charset=UTF-8";

    http_client_detail::global_init();
    http_client_detail::request_handles handles;
    handles.curl = curl_easy_init();
    if (!handles.curl) {
        log_warning << log_module("curl") << "http_client::request_put : failed call to curl_easy_init" << log_end();
        return response;
    }
    const std::string credential = settings_.user + ":" + settings_.password;
    CURL* curl = handles.curl;
    http_client_detail::set_common_options(curl, settings_, credentials_go_to(url) ? &credential : nullptr);
    handles.headers = curl_slist_append(nullptr, http_client_detail::accept_language);
    handles.headers = curl_slist_append(handles.headers, content_type.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handles.headers);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    http_client_detail::body_cursor cursor{text.data(), text.size()};
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &http_client::read_body);
    curl_easy_setopt(curl, CURLOPT_READDATA, &cursor);
    body_sink sink{&response, settings_.max_body_bytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &http_client::append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        log_failure("put", url, result, sink.over_limit);
        http_client_detail::replace_body(response, "Request PUT Failed");
    }
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        status = 0;
    response.status = static_cast<int>(status);
    log_status("PUT", url, response.status);
    return response;
}

} // namespace vesk::socket
