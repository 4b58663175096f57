// The archive's writer thread: the readers fill a batch, the writer adds whole batches; a
// capture file the writer reads itself.
#include "archive/archive_feeder.h"

#include "readers/streamed_load.h"
#include "telemetry/load_sink.h"

namespace nimbra {
namespace {

constexpr std::size_t kHandOver = 4096;  // frames per hand-over: one lock per batch, not per frame
constexpr std::size_t kMaxQueued = 4;    // jobs waiting: memory stays bounded on a slow disk

// The writer's reading of a capture file decodes nothing and keeps no log.
class NothingKept final : public LoadSink {
  public:
    void Record(Group, const TelemetryRecord&) override {}
    void Log(std::string& pending) override { pending.clear(); }
};

}  // namespace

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

void ArchiveFeeder::AddFile(CaptureKind kind, const std::string& path) {
    if (!archive_) return;
    std::unique_lock lock(mutex_);
    if (!filling_.empty()) Queue(Job{std::move(filling_), {}, kind}, lock);  // frames before it
    filling_ = Batch{};
    Queue(Job{Batch{}, path, kind}, lock);
}

void ArchiveFeeder::Flush() {
    std::unique_lock lock(mutex_);
    if (filling_.empty()) return;
    Queue(Job{std::move(filling_), {}, CaptureKind::Kiss}, lock);
    filling_ = Batch{};
    if (!spare_.empty()) {  // a batch the writer is done with: its buffers are reused
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
}

void ArchiveFeeder::Queue(Job job, std::unique_lock<std::mutex>& lock) {
    drained_.wait(lock, [this] { return queued_.size() < kMaxQueued; });
    queued_.push_back(std::move(job));
    wake_.notify_one();
}

AddCounts ArchiveFeeder::AddFrames(const Batch& batch, std::vector<std::int64_t>& hashes) {
    AddCounts added;
    hashes.clear();
    for (std::size_t i = 0; i < batch.size(); ++i)
        hashes.push_back(FrameHash(batch[i].bytes));
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (i + kAhead < hashes.size()) archive_->LookAhead(hashes[i + kAhead]);
        added.Count(archive_->Add(batch[i], *batch.SourceOf(i), hashes[i]));
    }
    return added;
}

AddCounts ArchiveFeeder::AddFileFrames(const Job& job, Batch& frames,
                                       std::vector<std::int64_t>& hashes) {
    // The file is read as the load reads it, so each frame comes with the same reception time;
    // a file that cannot be read is the load's to report. Its frames are added a batch at a
    // time, so that their look-ups are fetched ahead.
    AddCounts added;
    auto add = [&] {
        const AddCounts some = AddFrames(frames, hashes);
        added.newFrames += some.newFrames;
        added.knownFrames += some.knownFrames;
        frames.Clear();
    };
    DecoderState scratch;
    NothingKept nothing;
    scratch.Sink = &nothing;
    LoadHooks hooks;
    hooks.onFrame = [&](const ReceivedFrame& frame) {
        frames.Add(frame, &job.file);
        if (frames.size() >= kHandOver) add();
        return false;
    };
    StreamCaptureFile(scratch, job.kind, job.file, std::move(hooks));
    add();
    return added;
}

void ArchiveFeeder::Work() {
    std::vector<Job> jobs;
    std::vector<std::int64_t> hashes;
    Batch fileFrames;  // a file's frames, read here
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queued_.empty(); });
        if (queued_.empty() && stop_) return;
        jobs.swap(queued_);
        lock.unlock();
        drained_.notify_all();
        AddCounts added;  // this round's, taken into counts_ under the lock
        for (const Job& job : jobs) {
            const AddCounts some =
                job.file.empty() ? AddFrames(job.frames, hashes)
                                 : AddFileFrames(job, fileFrames, hashes);
            added.newFrames += some.newFrames;
            added.knownFrames += some.knownFrames;
        }
        lock.lock();
        for (Job& job : jobs) {
            if (job.file.empty()) {
                job.frames.Clear();
                spare_.push_back(std::move(job.frames));
            }
        }
        jobs.clear();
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
