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

    // Waits until every frame is in the archive and commits. false when the archive failed
    // (Error() says why); frames after the failure were not stored.
    bool Finish();
    const std::string& Error() const { return error_; }

    std::int64_t NewFrames() const { return counts_.newFrames; }
    std::int64_t KnownFrames() const { return counts_.knownFrames; }

  private:
    using Batch = FrameBatch<const std::string*>;
    const std::string* SourceRef(const std::string& source);
    bool Take(const ReceivedFrame& frame, const std::string* source);
    void Work();
    void Flush();

    Archive* archive_;
    ReceptionMerger* merger_;
    std::deque<std::string> sources_;  // a deque never moves them: the writer holds pointers
    Batch filling_;              // the readers' side
    std::vector<Batch> queued_;  // handed over, waiting for the writer
    std::vector<Batch> spare_;   // written, their buffers kept for the readers' next batches
    std::mutex mutex_;
    std::condition_variable wake_, drained_;
    bool stop_ = false;
    std::thread writer_;
    AddCounts counts_;
    std::string error_;
};

}  // namespace nimbra
