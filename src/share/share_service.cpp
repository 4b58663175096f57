// The targets' threads and their waits: after a failed try, after finding nothing to send.
#include "share/share_service.h"

#include "share/outbox.h"

namespace nimbra::share {

// The thread receives a reference to this Worker. That reference stays valid because workers_
// holds unique_ptrs, so the Worker itself never moves.
struct ShareService::Worker {
    std::int64_t target = 0;
    std::string url;
    bool idle = false;  // the last look found nothing waiting (guarded by the service's mutex)
    std::thread thread;
};

ShareService::ShareService(std::string path, ShareOptions options)
    : path_(std::move(path)), options_(std::move(options)) {}

ShareService::~ShareService() {
    Stop();
}

bool ShareService::Start() {
    std::string error;
    auto outbox = Outbox::Open(path_, error);
    if (!outbox) {
        error_ = error;
        return false;
    }
    // The targets are read only here: only those enabled at this moment get a thread.
    for (const auto& t : outbox->Targets()) {
        if (!t.enabled) continue;
        auto w = std::make_unique<Worker>();
        w->target = t.id;
        w->url = t.url;
        workers_.push_back(std::move(w));
    }
    for (auto& w : workers_)
        w->thread = std::thread([this, &w = *w] { Run(w); });
    return true;
}

void ShareService::Wake() {
    std::lock_guard lock(mutex_);
    // The counter lets a thread that is in the middle of a send see that a wake came during its
    // step.
    ++wakes_;
    for (auto& w : workers_)
        w->idle = false;
    wake_.notify_all();
}

bool ShareService::WaitUntilSent(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    auto allIdle = [&] {
        for (const auto& w : workers_)
            if (!w->idle) return false;
        return true;
    };
    // The wait ends at once when every worker is idle, and also when there are no workers at all.
    return idle_.wait_until(lock, deadline, allIdle);
}

void ShareService::Stop() {
    {
        std::lock_guard lock(mutex_);
        // stop_ is set under the mutex, so no thread can miss it between its own check and its
        // wait.
        stop_ = true;
        wake_.notify_all();
    }
    for (auto& w : workers_)
        if (w->thread.joinable()) w->thread.join();
}

void ShareService::Run(Worker& worker) {
    std::string error;
    auto outbox = Outbox::Open(path_, error);
    if (!outbox) {
        if (options_.onNote) options_.onNote(worker.url, error);
        std::unique_lock lock(mutex_);
        worker.idle = true;  // nothing will be sent from here: do not hold a flush up
        idle_.notify_all();
        return;
    }
    HttpClient http(options_.timeouts, options_.userAgent);
    TargetSender sender(*outbox, http, worker.target, worker.url, options_.retry);
    for (;;) {
        std::uint64_t wakesBefore;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            // wakesBefore is taken before the step. If Wake() comes during SendOne, the worker is
            // not marked idle and it looks again at once.
            wakesBefore = wakes_;
        }
        TargetSender::Step step;
        try {
            step = sender.SendOne();
        } catch (const std::exception& e) {  // the archive is busy or gone: try again later
            step = {TargetSender::Outcome::Failed, e.what(), std::chrono::seconds{5}};
        }
        using O = TargetSender::Outcome;
        if (step.outcome == O::Sent) ++sent_;
        if (step.outcome == O::Rejected) ++rejected_;
        if ((step.outcome == O::Rejected || step.outcome == O::Failed) && options_.onNote)
            options_.onNote(worker.url, step.note);
        // After a frame is sent or rejected, the worker goes straight on to the next frame without
        // waiting.
        if (step.outcome == O::Sent || step.outcome == O::Rejected) {
            std::lock_guard lock(mutex_);
            worker.idle = false;
            continue;
        }

        std::unique_lock lock(mutex_);
        if (step.outcome == O::Idle && wakes_ == wakesBefore) {
            worker.idle = true;
            idle_.notify_all();
        }
        // A failed step waits for step.wait and only a stop cuts that short. An idle worker wakes
        // on Wake() or after 500 ms.
        const auto wait = step.outcome == O::Failed ? step.wait : std::chrono::milliseconds{500};
        // A failed target waits its time whatever comes; an idle one looks again when woken.
        wake_.wait_for(lock, wait,
                       [&] { return stop_ || (step.outcome == O::Idle && wakes_ != wakesBefore); });
    }
}

}  // namespace nimbra::share
