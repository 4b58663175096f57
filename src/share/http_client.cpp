// The HTTP client's libcurl calls: one easy handle used again for every request, so that its
// connection stays open between requests to the same server.
#include "share/http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace nimbra::share {
namespace {

// Makes curl_global_init run once per process, however many clients are made.
std::once_flag curlInit;

// Appends each piece of the body to reply.body as libcurl hands it over.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Picks Retry-After out of the header lines as they come.
std::size_t Header(char* data, std::size_t size, std::size_t count, void* target) {
    // Called once per header line, including the status line and the closing blank line. It
    // compares the first 12 characters to "retry-after:" without regard to case and parses the
    // rest. The line must be longer than the name, so a bare "Retry-After:" is skipped.
    std::string line(data, size * count);
    static constexpr char kName[] = "retry-after:";
    if (line.size() > sizeof kName - 1) {
        bool match = true;
        for (std::size_t i = 0; i + 1 < sizeof kName && match; ++i)
            match = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        if (match) {
            auto* reply = static_cast<HttpReply*>(target);
            reply->retryAfterSeconds = ParseRetryAfter(line.substr(sizeof kName - 1));
        }
    }
    return size * count;
}

}  // namespace

// Owns the easy handle, the header list built for the next request, and the reply the callbacks
// fill. The destructor frees both libcurl objects.
struct HttpClient::Curl {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    HttpReply reply;
    ~Curl() {
        curl_slist_free_all(headers);
        curl_easy_cleanup(handle);
    }
};

// Skips leading blanks, takes 1 to 9 digits and allows only blanks, CR or LF after them. "
// 120\r\n" gives 120, while "12a" or a date gives nothing. The 9-digit limit keeps the value below
// a billion seconds.
std::optional<double> ParseRetryAfter(const std::string& value) {
    std::size_t begin = value.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    std::size_t end = begin;
    while (end < value.size() && std::isdigit(static_cast<unsigned char>(value[end])))
        ++end;
    if (end == begin || end - begin > 9) return std::nullopt;
    if (value.find_first_not_of(" \t\r\n", end) != std::string::npos) return std::nullopt;
    return std::strtod(value.substr(begin, end - begin).c_str(), nullptr);
}

HttpClient::HttpClient(HttpTimeouts timeouts, std::string userAgent)
    : curl_(std::make_unique<Curl>()), timeouts_(timeouts) {
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* h = curl_->handle = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // timeouts without SIGALRM, safe on threads
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());  // copied by libcurl
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
    // The callbacks are pointed at curl_->reply once. Perform moves the reply out and resets it in
    // place, so these addresses stay valid for every request.
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &curl_->reply.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, Header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &curl_->reply);
    // Only http and https URLs are allowed on this handle.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
}

HttpClient::~HttpClient() = default;

// The header list is attached just before the transfer and freed right after, so one request's
// headers never reach the next. Options such as the URL and the method stay on the handle until a
// later call changes them.
HttpReply HttpClient::Perform() {
    CURL* h = curl_->handle;
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, curl_->headers);
    const CURLcode rc = curl_easy_perform(h);
    // Moved out and replaced, so the next request starts with an empty body, no status and no
    // Retry-After.
    HttpReply reply = std::move(curl_->reply);
    curl_->reply = HttpReply{};
    curl_slist_free_all(curl_->headers);
    curl_->headers = nullptr;
    if (rc != CURLE_OK) {
        // Status 0 marks a transfer that failed. The body keeps whatever part of the answer
        // arrived.
        reply.status = 0;
        reply.error = curl_easy_strerror(rc);
        return reply;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

HttpReply HttpClient::PostForm(const std::string& url, const std::string& body) {
    CURL* h = curl_->handle;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // COPYPOSTFIELDS copies the body, so the string need not outlive the call. The size is set
    // first, so the copy takes exactly that many bytes, zero bytes included.
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
    // No "Expect: 100-continue" round trip before a body.
    curl_->headers = curl_slist_append(curl_->headers, "Expect:");
    curl_->headers =
        curl_slist_append(curl_->headers, "Content-Type: application/x-www-form-urlencoded");
    return Perform();
}

HttpReply HttpClient::Get(const std::string& url, const std::vector<std::string>& headers) {
    CURL* h = curl_->handle;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // HTTPGET switches a handle that last sent a POST back to GET.
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    for (const auto& header : headers)
        curl_->headers = curl_slist_append(curl_->headers, header.c_str());
    // Accept is appended after the caller's own header lines.
    curl_->headers = curl_slist_append(curl_->headers, "Accept: application/json");
    return Perform();
}

}  // namespace nimbra::share
