// The archive's writer thread: the readers fill a batch, the writer adds whole batches.
#include "archive/archive_feeder.h"

namespace nimbra {
namespace {
constexpr std::size_t kHandOver = 4096;  // frames per hand-over: one lock per batch, not per frame
}

ArchiveFeeder::ArchiveFeeder(Archive* archive, ReceptionMerger* merger)
    : archive_(archive), merger_(merger) {
    if (archive_) writer_ = std::thread([this] { Work(); });
}

ArchiveFeeder::~ArchiveFeeder() {
    Finish();
}

const std::string* ArchiveFeeder::SourceRef(const std::string& source) {
    for (auto it = sources_.rbegin(); it != sources_.rend(); ++it)
        if (*it == source) return &*it;
    return &sources_.emplace_back(source);
}

bool ArchiveFeeder::Take(const ReceivedFrame& frame, const std::string* source) {
    if (archive_) {
        filling_.Add(frame, source);
        if (filling_.size() >= kHandOver) Flush();
    }
    if (!merger_) return true;
    merger_->Add(frame, *source);
    return false;
}

std::function<bool(const ReceivedFrame&)> ArchiveFeeder::HookFor(const std::string& source) {
    const std::string* ref = SourceRef(source);
    return [this, ref](const ReceivedFrame& frame) { return Take(frame, ref); };
}

void ArchiveFeeder::Feed(const ReceivedFrame& frame, const std::string& source) {
    Take(frame, SourceRef(source));
    if (archive_) Flush();  // a live frame goes to the writer at once
}

void ArchiveFeeder::Flush() {
    std::unique_lock lock(mutex_);
    // Waits while the writer still has a full batch: memory stays bounded on a slow disk.
    drained_.wait(lock, [this] { return queued_.size() < 4; });
    if (!filling_.empty()) {
        queued_.push_back(std::move(filling_));
        filling_ = Batch{};
        if (!spare_.empty()) {  // a batch the writer is done with: its buffers are reused
            filling_ = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    wake_.notify_one();
}

void ArchiveFeeder::Work() {
    std::vector<Batch> batches;
    std::vector<std::int64_t> hashes;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queued_.empty(); });
        if (queued_.empty() && stop_) return;
        batches.swap(queued_);
        lock.unlock();
        drained_.notify_all();
        AddCounts added;  // this round's, taken into counts_ under the lock
        for (const Batch& batch : batches) {
            hashes.clear();
            for (std::size_t i = 0; i < batch.size(); ++i)
                hashes.push_back(FrameHash(batch[i].bytes));
            constexpr std::size_t kAhead = 8;
            for (std::size_t i = 0; i < batch.size(); ++i) {
                if (i + kAhead < hashes.size()) archive_->LookAhead(hashes[i + kAhead]);
                added.Count(archive_->Add(batch[i], *batch.SourceOf(i), hashes[i]));
            }
        }
        lock.lock();
        for (Batch& batch : batches) {
            batch.Clear();
            spare_.push_back(std::move(batch));
        }
        batches.clear();
        counts_.newFrames += added.newFrames;
        counts_.knownFrames += added.knownFrames;
        drained_.notify_all();
    }
}

bool ArchiveFeeder::Finish() {
    if (!archive_) return true;
    if (writer_.joinable()) {
        Flush();
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        writer_.join();
    }
    const bool ok = archive_->Commit();
    error_ = archive_->Error();
    return ok;
}

}  // namespace nimbra
