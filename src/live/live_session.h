// One live session: the bytes a KISS server sends are decoded into the owner's state as they
// arrive and kept in the recording. The window and nimbra-cli both drive one; the connection
// itself is theirs (a Qt socket, a plain socket).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "live/kiss_stream.h"
#include "live/live_recording.h"
#include "telemetry/decoder_state.h"

namespace nimbra {

// Milliseconds since 1970 UTC, now.
std::int64_t UtcMillisNow();

class LiveSession {
  public:
    using Clock = std::function<std::int64_t()>;

    explicit LiveSession(DecoderState& state, Clock clock = UtcMillisNow);

    // Starts like an open command: creates the recording (false, with the reason, if it cannot
    // be created: the session does not start), restarts the counters and makes the recording
    // the current file.
    bool Start(const std::string& recordingPath, std::string& error, bool mustBeNew = true);
    // The same, but a file of that name is never replaced: the recording goes into the first
    // free name of "NAME.kss", "NAME_2.kss", "NAME_3.kss", ... (RecordingPath() says which).
    bool StartUnused(const std::string& recordingPath, std::string& error);

    // Bytes from the server, decoded and recorded now.
    void Receive(std::string_view bytes);
    // The server closed the connection: an unfinished frame is dropped with a log line.
    void ConnectionClosed();
    // Call at least once a second: the recording is synced to disk.
    void Tick();
    // Ends the session: the recording is written out and closed.
    void Stop();

    bool Running() const { return running_; }
    std::int64_t Frames() const { return frames_; }
    std::int64_t LastArrivalMillis() const { return lastArrival_; }
    const std::string& RecordingPath() const { return recording_.Path(); }
    bool Recording() const { return recording_.IsOpen(); }
    // Why the recording stopped (a full disk, ...); empty while it goes on.
    const std::string& RecordingError() const { return recording_.Error(); }

    // Called after each data frame was decoded into the state (views, archives, picture tools).
    std::function<void(const KissFrame&)> onFrame;
    // Called once when writing the recording fails; decoding goes on.
    std::function<void(const std::string& reason)> onRecordingStopped;

  private:
    void FlushRecording();

    DecoderState& state_;
    Clock clock_;
    KissStream stream_;
    LiveRecording recording_;
    bool running_ = false;
    std::int64_t frames_ = 0;
    std::int64_t lastArrival_ = 0;
};

// "2026-12-12 21:04:05 beacon 17", "... wod 3", "... image chunk 12", "... other 40 bytes":
// the frame's time, its kind and its record number, chunk number or length.
std::string FrameLine(const DecoderState& state, const KissFrame& frame);
void AppendFrameLine(std::string& out, const DecoderState& state, const KissFrame& frame);

// The status texts of a session, the same in the window and on the command line.
inline constexpr int kReconnectSeconds = 5;
std::string ConnectingText(const std::string& server);
std::string ConnectedText(const std::string& server, std::int64_t frames,
                          std::int64_t lastArrivalMillis);
std::string ClosedText(const std::string& server);
// The connection failed under way (the server stopped answering, ...).
std::string LostText(const std::string& server, const std::string& reason);
std::string UnreachableText(const std::string& server, const std::string& reason);
std::string RecordingStoppedText(const std::string& path, const std::string& reason);

}  // namespace nimbra
