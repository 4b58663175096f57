// The recording of a live session: every data frame received, each after a time frame of 8
// bytes of big-endian milliseconds (gr-satellites' KISS form), written as frames arrive and
// synced to disk at least once a second.
#pragma once

#include <cstdint>
#include <string>

#include "live/kiss_stream.h"

namespace nimbra {

// "nimbra_live_YYYYMMDD_HHMMSS.kss" for a session started at `startMillis` (UTC).
std::string LiveRecordingName(std::int64_t startMillis);

class LiveRecording {
  public:
    LiveRecording() = default;
    ~LiveRecording() { Close(); }
    LiveRecording(const LiveRecording&) = delete;
    LiveRecording& operator=(const LiveRecording&) = delete;

    // Creates the file; with `mustBeNew` an existing file is never touched. False with the
    // reason ("Permission denied", "File exists") when it cannot be created.
    bool Open(const std::string& path, std::string& error, bool mustBeNew = true);

    // Queues the frame after its time frame: the server's own when it sent one, else the
    // arrival time.
    void Add(const KissFrame& frame);

    // Writes what is queued, and syncs the file to disk when the last sync is a second old.
    // False once writing failed: the recording is closed and Error() says why.
    bool Flush(std::int64_t nowMillis);

    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }
    std::uint64_t BytesWritten() const { return written_; }

  private:
    bool Fail(int err);

    int fd_ = -1;
    std::string path_;
    std::string error_;
    std::string queued_;
    std::int64_t lastSync_ = 0;
    bool unsynced_ = false;
    std::uint64_t written_ = 0;
};

}  // namespace nimbra
