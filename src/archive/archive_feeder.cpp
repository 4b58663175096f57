// The archive's writer thread: it reads the files it is given and adds their frames.
#include "archive/archive_feeder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "archive/frame_batch.h"
#include "readers/streamed_load.h"
#include "telemetry/load_sink.h"

namespace nimbra {
namespace {

constexpr std::size_t kBatch = 4096;  // frames hashed together, their look-ups fetched ahead
constexpr int kBackgroundNice = 19;

}  // namespace

ArchiveFeeder::ArchiveFeeder(Archive& archive, Options options)
    : archive_(&archive), opened_(true), before_(archive.Committed()) {
    writer_ = std::thread([this, options] { Work(options); });
}

ArchiveFeeder::ArchiveFeeder(const std::string& path, const Archive::Options& open,
                             std::vector<File> files)
    : path_(path), open_(open), archive_(nullptr), queued_(std::move(files)) {
    closed_ = true;  // no file comes later: the archive is closed as soon as these are in
    writer_ = std::thread([this] { Work(Options{}); });
}

ArchiveFeeder::~ArchiveFeeder() {
    Finish();
}

void ArchiveFeeder::AddFile(CaptureKind kind, const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;  // the writer may have stored its files and closed already
        queued_.push_back({kind, path});
    }
    wake_.notify_one();
}

void ArchiveFeeder::Close(std::function<void()> beforeCommit, std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        beforeCommit_ = std::move(beforeCommit);
        onDone_ = std::move(done);
    }
    wake_.notify_one();
}

bool ArchiveFeeder::Done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

bool ArchiveFeeder::Finish() {
    Close();
    if (writer_.joinable()) writer_.join();
    return ok_;
}

std::size_t ArchiveFeeder::ExpectedFrames(const File& file) {
    // A KISS frame with its time frame takes some 90 bytes of a capture, a text or SatNOGS line
    // more: a guess on the low side only grows the index once more on the way.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file.path, ec);
    return ec ? 0 : static_cast<std::size_t>(size / (file.kind == CaptureKind::Kiss ? 64 : 256));
}

void ArchiveFeeder::ReadFrames(const File& file,
                               const std::function<void(const ReceivedFrame&)>& each) {
    // The file is read as the load reads it, so each frame comes with the same reception time.
    DecoderState scratch;  // nothing is decoded, and no log kept
    DiscardingSink nothing;
    scratch.Sink = &nothing;
    LoadHooks hooks;
    hooks.onFrame = [&](const ReceivedFrame& frame) {
        // Bytes read from hex that is not hex are no reception: the load says where they are.
        if (!scratch.FrameNotHex) each(frame);
        return false;
    };
    StreamCaptureFile(scratch, file.kind, file.path, std::move(hooks));
}

void ArchiveFeeder::IndexOnlyWhatTheFilesHold(const std::vector<File>& files) {
    // Reading the files twice costs less than indexing every stored frame once the archive
    // holds more frames than the files bring.
    std::size_t expected = 0;
    for (const File& file : files)
        expected += ExpectedFrames(file);
    if (archive_->StoredEntries() <= static_cast<std::int64_t>(expected)) return;
    std::vector<std::int64_t> hashes;
    hashes.reserve(expected);
    for (const File& file : files)
        ReadFrames(file,
                   [&](const ReceivedFrame& frame) { hashes.push_back(FrameHash(frame.bytes)); });
    archive_->IndexOnly(hashes);
}

void ArchiveFeeder::Add(const File& file) {
    archive_->ExpectFrames(ExpectedFrames(file));
    // The frames are added a batch at a time, so that their look-ups are fetched ahead.
    FrameBatch frames;
    std::vector<std::int64_t> hashes;
    auto add = [&] {
        hashes.clear();
        for (std::size_t i = 0; i < frames.size(); ++i)
            hashes.push_back(FrameHash(frames[i].bytes));
        constexpr std::size_t kAhead = ArchiveIndex::kPrefetchAhead;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (i + kAhead < hashes.size()) archive_->LookAhead(hashes[i + kAhead]);
            archive_->Add(frames[i], file.path, hashes[i]);
        }
        frames.Clear();
    };
    const bool completes = archive_->BeginImport(file.path);
    ReadFrames(file, [&](const ReceivedFrame& frame) {
        frames.Add(frame);
        if (frames.size() >= kBatch) add();
    });
    add();
    archive_->EndImport(file.path);
    if (completes && archive_->Error().empty()) completed_.push_back(file.path);
}

bool ArchiveFeeder::Store() {
    if (!archive_) return false;
    bool ok = archive_->Commit();
    error_ = archive_->Error();
    counts_ = archive_->Committed() - before_;  // a batch rolled back counts nothing
    if (owned_) {
        owned_.reset();  // the log's last pages are copied to the file here
        archive_ = nullptr;
    }
    return ok;
}

void ArchiveFeeder::Work(Options options) {
    // Linux gives each thread a nice value of its own.
    if (options.background) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
    if (!path_.empty()) {
        owned_ = Archive::Open(path_, error_, open_);
        archive_ = owned_.get();
        opened_ = archive_ != nullptr;
        if (archive_) {
            std::unique_lock lock(mutex_);
            const std::vector<File> files = queued_;  // every file is known already
            lock.unlock();
            IndexOnlyWhatTheFilesHold(files);
        }
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return closed_ || !queued_.empty(); });
        if (queued_.empty()) break;  // closed, and every file is in
        const File file = std::move(queued_.front());
        queued_.erase(queued_.begin());
        lock.unlock();
        if (archive_) Add(file);
        lock.lock();
    }
    const std::function<void()> beforeCommit = beforeCommit_;
    lock.unlock();
    if (beforeCommit) beforeCommit();
    const bool ok = Store();
    lock.lock();
    ok_ = ok;
    done_ = true;
    const std::function<void()> done = onDone_;
    lock.unlock();
    if (done) done();
}

}  // namespace nimbra
