// Posting alerts with libcurl, retried while the receiver is down.
#include "server/webhook.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>

#include "server/log.h"

namespace nimbra::server {
namespace {

// Throws the receiver's answer away. Returning the full size tells libcurl that every byte was
// taken.
std::size_t Discard(char*, std::size_t size, std::size_t n, void*) {
    return size * n;
}

}  // namespace

Webhook::Webhook(std::string url, std::int64_t firstRetryMs)
    : url_(std::move(url)), firstRetryMs_(firstRetryMs) {
    // libcurl's global setup runs before the worker thread starts any transfer.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    worker_ = std::thread([this] { Work(); });
}

// stop_ is set under the lock so the worker's wait predicate sees it. A Post already under way
// still runs to its end, up to its 10 s limit, before join returns.
Webhook::~Webhook() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void Webhook::Send(std::string json) {
    {
        std::lock_guard lock(mutex_);
        // At kMaxQueued the oldest waiting alert is dropped to make room, even if it is the one
        // being posted right now.
        if (queue_.size() >= kMaxQueued) queue_.pop_front();
        queue_.push_back(std::move(json));
    }
    wake_.notify_all();
}

std::int64_t Webhook::Delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

// Uses a fresh easy handle for each post. A transfer error and a status outside 200 to 299 are
// both logged and count as failure.
bool Webhook::Post(const std::string& json) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(json.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        LogWarning(std::string("webhook: ") + curl_easy_strerror(rc));
        return false;
    }
    if (status < 200 || status >= 300) {
        LogWarning("webhook: the receiver answered " + std::to_string(status));
        return false;
    }
    return true;
}

void Webhook::Work() {
    std::int64_t pauseMs = 0;
    std::unique_lock lock(mutex_);
    while (true) {
        // After a failure the worker sleeps out the pause; only stop ends it early, and new alerts
        // do not. It then retries whatever is at the front.
        if (pauseMs > 0)
            wake_.wait_for(lock, std::chrono::milliseconds(pauseMs), [this] { return stop_; });
        else
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        if (queue_.empty()) {
            pauseMs = 0;
            continue;
        }
        // The alert is copied, not referenced, because the lock is dropped during Post and Send
        // may pop the front in the meantime.
        const std::string next = queue_.front();
        lock.unlock();
        const bool ok = Post(next);
        lock.lock();
        if (ok) {
            // The front is popped only if it is still the posted alert. If Send dropped that alert
            // while it was in flight, nothing else is removed.
            if (!queue_.empty() && queue_.front() == next) queue_.pop_front();
            ++delivered_;
            pauseMs = 0;
        } else {
            // Pauses double from firstRetryMs_ up to a 60 s cap: with the default that gives 1000,
            // 2000, 4000, up to 32000, then 60000 from then on.
            pauseMs = pauseMs == 0 ? firstRetryMs_ : std::min<std::int64_t>(pauseMs * 2, 60000);
        }
    }
}

}  // namespace nimbra::server
