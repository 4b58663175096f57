// The relay's batches and its thread.
#include "ui/window/archive_relay.h"

#include <sys/resource.h>
#include <unistd.h>

#include "archive/archive_feeder.h"

namespace nimbra::ui {
namespace {

constexpr std::size_t kHandOver = 4096;  // frames per hand-over: one lock per batch
// Frames that may wait for the end of the load, some 7 MB (a pass of 50,000 frames waits
// whole): beyond them the archive starts while the load goes on.
constexpr std::size_t kWaitForTheLoad = 16 * kHandOver;
constexpr int kBackgroundNice = 19;  // the archive's threads yield to the window's

}  // namespace

ArchiveRelay::ArchiveRelay(Archive& archive) : archive_(archive) {
    thread_ = std::thread([this] { Run(); });
}

ArchiveRelay::~ArchiveRelay() {
    bool closed;
    {
        std::lock_guard lock(mutex_);
        closed = closed_;
    }
    if (!closed) Close({}, {});
    Wait();
}

int ArchiveRelay::Source(const std::string& source) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < sources_.size(); ++i)
        if (sources_[i] == source) return static_cast<int>(i);
    sources_.push_back(source);
    return static_cast<int>(sources_.size()) - 1;
}

void ArchiveRelay::Take(const ReceivedFrame& frame, int source) {
    filling_.Add(frame, source);
    if (filling_.size() >= kHandOver) HandOver();
}

void ArchiveRelay::HandOver() {
    if (filling_.empty()) return;
    {
        std::lock_guard lock(mutex_);
        waiting_ += filling_.size();
        queued_.push_back(std::move(filling_));
        // Memory taken while the load runs makes every thread's page faults wait: batches are
        // used again rather than freed and taken anew.
        if (spare_.empty()) {
            filling_ = Batch{};
        } else {
            filling_ = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    wake_.notify_one();
}

void ArchiveRelay::Close(std::function<void()> beforeCommit, std::function<void()> done) {
    HandOver();
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        beforeCommit_ = std::move(beforeCommit);
        onDone_ = std::move(done);
    }
    wake_.notify_one();
}

bool ArchiveRelay::Done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

void ArchiveRelay::Wait() {
    if (thread_.joinable()) thread_.join();
}

void ArchiveRelay::Run() {
    // Linux gives each thread its own nice value, and the feeder's writer, started below,
    // inherits this one's.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
    ArchiveFeeder feeder(&archive_, nullptr);
    std::vector<std::function<bool(const ReceivedFrame&)>> hooks;
    std::vector<Batch> batches;
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return closed_ || waiting_ >= kWaitForTheLoad; });
    for (;;) {
        wake_.wait(lock, [this] { return closed_ || !queued_.empty(); });
        if (queued_.empty()) break;  // closed, and everything passed on
        waiting_ = 0;
        batches.swap(queued_);
        while (hooks.size() < sources_.size())
            hooks.push_back(feeder.HookFor(sources_[hooks.size()]));
        lock.unlock();
        for (Batch& batch : batches) {
            for (std::size_t i = 0; i < batch.size(); ++i)
                hooks[static_cast<std::size_t>(batch.SourceOf(i))](batch[i]);
            batch.Clear();
        }
        lock.lock();
        for (Batch& batch : batches)
            spare_.push_back(std::move(batch));
        batches.clear();
    }
    const std::function<void()> beforeCommit = beforeCommit_;
    lock.unlock();
    if (beforeCommit) beforeCommit();
    const bool ok = feeder.Finish();
    lock.lock();
    ok_ = ok;
    error_ = feeder.Error();
    new_ = feeder.NewFrames();
    known_ = feeder.KnownFrames();
    done_ = true;
    const std::function<void()> done = onDone_;
    lock.unlock();
    if (done) done();
}

}  // namespace nimbra::ui
