// Hands a window load's frames to the archive without making the load wait for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "archive/frame_batch.h"
#include "readers/received_frame.h"

namespace nimbra::ui {

// The readers' side only copies each frame into a batch; a thread of the relay's own passes the
// batches on to an ArchiveFeeder and commits at the end. The feeder holds its readers back while
// its writer is behind, which here holds back the relay's thread and never the load. The archive
// takes the time the load leaves: its threads run at a lower priority than the window's, and
// they start once the load has ended or its frames waiting have grown large (on two cores a
// writer running beside the load still took a fifth of the load's time).
class ArchiveRelay {
  public:
    explicit ArchiveRelay(Archive& archive);
    ~ArchiveRelay();
    ArchiveRelay(const ArchiveRelay&) = delete;
    ArchiveRelay& operator=(const ArchiveRelay&) = delete;

    // A number for the capture file or server the next frames come from.
    int Source(const std::string& source);
    // Copies one frame received from `source` (a number from Source()).
    void Take(const ReceivedFrame& frame, int source);

    // No more frames: the rest is passed on and committed on the relay's thread, which runs
    // `beforeCommit` first and `done` once it has finished (either may be empty).
    void Close(std::function<void()> beforeCommit, std::function<void()> done);
    bool Done() const;
    // Until every frame is committed or the archive has failed.
    void Wait();

    // Once Done(): whether every frame was added, why not, and the counts.
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    std::int64_t NewFrames() const { return new_; }
    std::int64_t KnownFrames() const { return known_; }

  private:
    using Batch = FrameBatch<int>;
    void HandOver();
    void Run();

    Archive& archive_;
    std::deque<std::string> sources_;  // read by the relay's thread, so never moved
    Batch filling_;
    std::vector<Batch> queued_;
    std::vector<Batch> spare_;  // passed on and emptied: filled again without new memory
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool closed_ = false, done_ = false;
    std::size_t waiting_ = 0;  // frames handed over and not yet passed on
    std::function<void()> beforeCommit_, onDone_;
    std::thread thread_;
    bool ok_ = true;
    std::string error_;
    std::int64_t new_ = 0, known_ = 0;
};

}  // namespace nimbra::ui
