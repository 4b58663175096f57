// A small blocking HTTP client over libcurl for the sharing and the fetching: one connection
// kept alive from request to request, TLS verified against the system's CA store, proxies taken
// from the environment (http_proxy, https_proxy, no_proxy), a connect and a total timeout on
// every request.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nimbra::share {

struct HttpReply {
    long status = 0;    // the HTTP status; 0 when no answer came (see error)
    std::string body;   // the answer's body, as far as it came
    std::string error;  // for status 0: why (refused, timed out, closed mid-reply, ...)
    std::optional<double> retryAfterSeconds;  // Retry-After given in seconds

    bool Ok() const { return status >= 200 && status < 300; }
};

struct HttpTimeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds total{30'000};
};

class HttpClient {
  public:
    explicit HttpClient(HttpTimeouts timeouts = {}, std::string userAgent = "nimbra");
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // POST of a form-encoded body.
    HttpReply PostForm(const std::string& url, const std::string& body);
    // GET with extra header lines ("Authorization: Token ...").
    HttpReply Get(const std::string& url, const std::vector<std::string>& headers = {});

  private:
    struct Curl;
    HttpReply Perform();
    std::unique_ptr<Curl> curl_;
    HttpTimeouts timeouts_;
};

// The seconds of a Retry-After value given as a number ("120"); nothing for a date or junk.
std::optional<double> ParseRetryAfter(const std::string& value);

}  // namespace nimbra::share
