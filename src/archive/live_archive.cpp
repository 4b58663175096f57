// Adds a live session's frames to the archive and commits them in small, frequent batches.
#include "archive/live_archive.h"

#include "live/live_session.h"
#include "readers/capture_readers.h"

namespace nimbra {

ReceivedFrame LiveReceivedFrame(const KissFrame& frame) {
    // The first byte, the KISS command byte, is dropped; an empty frame stays empty.
    const std::string_view bytes = frame.frame.empty() ? frame.frame : frame.frame.substr(1);
    // A time frame that cannot be read falls back to the arrival time.
    if (!frame.timeFrame.empty())
        if (const auto ms = KissTimeMillis(frame.timeFrame))
            return {bytes, ms, TimeSource::KissTimeFrame};
    return {bytes, frame.arrivalMillis, TimeSource::LiveArrival};
}

LiveArchive::LiveArchive(Archive& archive, std::string source, Clock clock)
    : archive_(archive), source_(std::move(source)),
      clock_(clock ? std::move(clock) : Clock(UtcMillisNow)), lastCommit_(clock_()),
      before_(archive.Committed()) {}

LiveArchive::~LiveArchive() {
    Finish();
}

bool LiveArchive::Add(const KissFrame& frame) {
    if (failed_) return false;
    if (archive_.Add(LiveReceivedFrame(frame), source_) == AddOutcome::Failed) {
        // failed_ stays set for the rest of the session, and the pending count is dropped because
        // nothing more will be committed.
        failed_ = true;
        pending_ = 0;
        return false;
    }
    ++pending_;
    // A commit happens only when the last one is at least kCommitMillis old; Tick commits during
    // quiet stretches.
    if (clock_() - lastCommit_ >= kCommitMillis) return Commit();
    return true;
}

bool LiveArchive::Tick() {
    if (failed_) return false;
    return pending_ == 0 || Commit();
}

bool LiveArchive::Finish() {
    if (!Tick()) return false;
    archive_.CopyLog();  // the archive may stay open: its log is emptied now
    return true;
}

bool LiveArchive::Commit() {
    // lastCommit_ and pending_ reset even when the commit fails.
    lastCommit_ = clock_();
    pending_ = 0;
    if (!archive_.Commit()) failed_ = true;
    return !failed_;
}

}  // namespace nimbra
