// Hands the frames of a load to the archive and, when duplicates are merged, to a merger. The
// archive is written on a thread of its own, so adding frames costs the readers little.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "archive/frame_batch.h"
#include "archive/reception_merger.h"
#include "readers/capture_readers.h"

namespace nimbra {

class ArchiveFeeder {
  public:
    // Either may be null: no archive (kept off, or it could not be opened), no merging.
    ArchiveFeeder(Archive* archive, ReceptionMerger* merger);
    ~ArchiveFeeder();
    ArchiveFeeder(const ArchiveFeeder&) = delete;
    ArchiveFeeder& operator=(const ArchiveFeeder&) = delete;

    // The readers' onFrame hook for one capture file or live server. With a merger the frame
    // is kept for later and not decoded now.
    std::function<bool(const ReceivedFrame&)> HookFor(const std::string& source);
    // Sends one frame by hand (a live session).
    void Feed(const ReceivedFrame& frame, const std::string& source);
    // Adds the frames of a capture file, which the writer reads again on its own: the load
    // hands nothing over (the merger, if any, still gets its frames through HookFor). In order
    // with the frames sent before and after.
    void AddFile(CaptureKind kind, const std::string& path);

    // Waits until every frame is in the archive and commits. false when the archive failed
    // (Error() says why); frames after the failure were not stored.
    bool Finish();
    const std::string& Error() const { return error_; }

    std::int64_t NewFrames() const { return counts_.newFrames; }
    std::int64_t KnownFrames() const { return counts_.knownFrames; }

  private:
    using Batch = FrameBatch<const std::string*>;
    // What the writer is handed: frames, or a capture file to read.
    struct Job {
        Batch frames;
        std::string file;  // read when not empty
        CaptureKind kind = CaptureKind::Kiss;
    };
    const std::string* SourceRef(const std::string& source);
    bool Take(const ReceivedFrame& frame, const std::string* source);
    void Work();
    void Flush();
    void Queue(Job job, std::unique_lock<std::mutex>& lock);
    AddCounts AddFrames(const Batch& batch, std::vector<std::int64_t>& hashes);
    AddCounts AddFileFrames(const Job& job, Batch& frames, std::vector<std::int64_t>& hashes);

    Archive* archive_;
    ReceptionMerger* merger_;
    std::deque<std::string> sources_;  // a deque never moves them: the writer holds pointers
    Batch filling_;              // the readers' side
    std::vector<Job> queued_;    // handed over, waiting for the writer
    std::vector<Batch> spare_;   // written, their buffers kept for the readers' next batches
    std::mutex mutex_;
    std::condition_variable wake_, drained_;
    bool stop_ = false;
    std::thread writer_;
    AddCounts counts_;
    std::string error_;
};

}  // namespace nimbra
