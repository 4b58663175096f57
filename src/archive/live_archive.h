// A live session's frames into the station archive as they arrive, committed at least once a
// second so that a crash or a power cut loses little.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "archive/archive.h"
#include "live/kiss_stream.h"
#include "readers/received_frame.h"

namespace nimbra {

// The frame and its reception time as the archive keeps it: the server's time frame when one
// came with it and can be read, else the arrival time.
ReceivedFrame LiveReceivedFrame(const KissFrame& frame);

class LiveArchive {
  public:
    using Clock = std::function<std::int64_t()>;
    // Frames are committed when the last commit is this old, and on every Tick().
    static constexpr std::int64_t kCommitMillis = 500;

    // `source` is the server's address, "HOST:PORT".
    LiveArchive(Archive& archive, std::string source, Clock clock = {});
    ~LiveArchive();
    LiveArchive(const LiveArchive&) = delete;
    LiveArchive& operator=(const LiveArchive&) = delete;

    // Adds one decoded frame. false once the archive has failed (Error() says why): the frames
    // from then on are not stored; the session goes on.
    bool Add(const KissFrame& frame);
    // Commits the frames added since the last commit; call it about once a second.
    bool Tick();
    // The end of the session: the last frames are committed and the log copied into the file.
    bool Finish();

    bool Failed() const { return failed_; }
    const std::string& Error() const { return archive_.Error(); }
    // Frames the session has added, as far as they are committed.
    std::int64_t NewFrames() const { return (archive_.Committed() - before_).newFrames; }
    std::int64_t KnownFrames() const { return (archive_.Committed() - before_).knownFrames; }

  private:
    bool Commit();

    Archive& archive_;
    std::string source_;
    Clock clock_;
    std::int64_t lastCommit_ = 0;
    std::int64_t pending_ = 0;  // added since the last commit
    AddCounts before_;  // the archive's committed counts when the session began
    bool failed_ = false;
};

}  // namespace nimbra
