// The sharing running beside a load, a live session or the window: a thread per enabled target,
// each with its own connection to the archive and to the server, sending that target's waiting
// frames until stopped. New frames are queued by the caller's own Outbox; Wake() tells the
// threads at once instead of at their next look (every half second).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "share/http_client.h"
#include "share/target_sender.h"

namespace nimbra::share {

struct ShareOptions {
    RetryPolicy retry;
    HttpTimeouts timeouts;
    std::string userAgent = "nimbra";
    // Told of every rejection and failed try, from the targets' threads: (url, what happened).
    std::function<void(const std::string&, const std::string&)> onNote;
};

class ShareService {
  public:
    // Starts one thread for each enabled target of the outbox in the archive at `path`.
    ShareService(std::string path, ShareOptions options);
    ~ShareService();  // stops the threads: a frame in flight is sent again next time
    ShareService(const ShareService&) = delete;
    ShareService& operator=(const ShareService&) = delete;

    // False, and why in Error(), when the outbox could not be opened.
    bool Start();
    const std::string& Error() const { return error_; }
    void Wake();
    // Waits until no target has a frame waiting, or until `deadline`; true when none waits.
    bool WaitUntilSent(std::chrono::steady_clock::time_point deadline);
    void Stop();

    std::int64_t Sent() const { return sent_; }
    std::int64_t Rejected() const { return rejected_; }

  private:
    struct Worker;
    void Run(Worker& worker);

    std::string path_;
    ShareOptions options_;
    std::string error_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    bool stop_ = false;
    std::uint64_t wakes_ = 0;
    std::atomic<std::int64_t> sent_{0}, rejected_{0};
};

}  // namespace nimbra::share
