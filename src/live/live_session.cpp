// One live session: its recording, its decoding and what it says when the link changes.
#include "live/live_session.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "telemetry/unix_time.h"

namespace nimbra {

// Wall-clock time, so arrival stamps follow any change of the system clock; another clock can be
// passed in for arrival and sync times.
std::int64_t UtcMillisNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LiveSession::LiveSession(DecoderState& state, Clock clock)
    : state_(state), clock_(std::move(clock)), stream_({true, kLiveMaxFrameBytes}) {
    // This runs inside stream_.Feed for each complete data frame. The count and last arrival are
    // updated and the frame is queued in the recording before the owner's onFrame runs, so a
    // handler reading Frames() already counts this frame.
    stream_.onFrame = [this](const KissFrame& frame) {
        ++frames_;
        lastArrival_ = frame.arrivalMillis;
        recording_.Add(frame);
        if (onFrame) onFrame(frame);
    };
}

bool LiveSession::Start(const std::string& recordingPath, std::string& error, bool mustBeNew) {
    // The recording is opened first, so a file that cannot be created leaves the state and the
    // counters as they were.
    if (!recording_.Open(recordingPath, error, mustBeNew)) return false;
    state_.ResetCounters();
    // Exports are named after the current file, so "caps/live.kss" gives "caps/live_wod.csv".
    state_.CurrentFile = recordingPath;
    state_.BeginSource(recordingPath);
    running_ = true;
    frames_ = 0;
    return true;
}

bool LiveSession::StartUnused(const std::string& recordingPath, std::string& error) {
    const std::filesystem::path wanted(recordingPath);
    std::string candidate = recordingPath;
    // If "live.kss" exists, the next try is "live_2.kss", then "live_3.kss". symlink_status makes
    // even a dangling link count as taken. The name made at n = 9999 is passed on untested, and
    // Open with mustBeNew refuses it if it exists.
    for (int n = 2; n < 10000; ++n) {
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) break;
        std::filesystem::path next = wanted;
        next.replace_filename(wanted.stem().string() + "_" + std::to_string(n) +
                              wanted.extension().string());
        candidate = next.string();
    }
    return Start(candidate, error, true);
}

void LiveSession::Receive(std::string_view bytes) {
    if (!running_) return;
    // One clock reading per chunk is the arrival time the stream gets. The flush after Feed writes
    // the frames this chunk completed.
    stream_.Feed(state_, bytes, clock_());
    FlushRecording();
}

void LiveSession::ConnectionClosed() {
    // Only the half-received frame is dropped; the session keeps running and the recording stays
    // open for the next connection.
    stream_.Close(state_);
}

void LiveSession::Tick() {
    if (running_) FlushRecording();
}

void LiveSession::Stop() {
    if (!running_) return;
    // Ending the stream first drops an unfinished frame before the last flush and close. Setting
    // running_ to false makes later Receive and Tick calls do nothing.
    stream_.Close(state_);
    FlushRecording();
    recording_.Close();
    running_ = false;
}

void LiveSession::FlushRecording() {
    // A failed Flush closes the recording, so this check limits onRecordingStopped to one call.
    if (!recording_.IsOpen()) return;
    if (!recording_.Flush(clock_()) && onRecordingStopped) onRecordingStopped(recording_.Error());
}

void AppendFrameLine(std::string& out, const DecoderState& s, const KissFrame& frame) {
    out += s.FrameTime;
    // The kind is chosen by length less one byte. A 39-byte frame gives 38, a beacon, numbered
    // with the state's current beacon count; a 41-byte frame of no known length gives "other 40
    // bytes".
    switch (static_cast<int>(frame.frame.size()) - 1) {
        case 38:
            out += " beacon ";
            out += std::to_string(s.Count(Group::Beacon));
            break;
        case 96:
            out += " wod ";
            out += std::to_string(s.Count(Group::Wod));
            break;
        case 138:
            out += " image chunk ";
            out += std::to_string(s.Images.ChunkNumber);
            break;
        default:
            out += " other ";
            out += std::to_string(frame.frame.size() - 1);
            out += " bytes";
    }
}

std::string FrameLine(const DecoderState& s, const KissFrame& frame) {
    std::string line;
    AppendFrameLine(line, s, frame);
    return line;
}

std::string ConnectingText(const std::string& server) {
    return "connecting to " + server;
}

std::string ConnectedText(const std::string& server, std::int64_t frames,
                          std::int64_t lastArrivalMillis) {
    std::string text = "connected to " + server + ": " + std::to_string(frames) + " frames";
    // With no frames there is no arrival time, so this clause is left out.
    if (frames > 0)
        text += ", last at " + FormatUnixMillis(static_cast<std::uint64_t>(lastArrivalMillis)).substr(11);
    return text;
}

std::string ClosedText(const std::string& server) {
    return server + " closed the connection, reconnecting in " +
           std::to_string(kReconnectSeconds) + " s";
}

std::string LostText(const std::string& server, const std::string& reason) {
    return "lost the connection to " + server + " (" + reason + "), reconnecting in " +
           std::to_string(kReconnectSeconds) + " s";
}

std::string UnreachableText(const std::string& server, const std::string& reason) {
    return "cannot reach " + server + " (" + reason + "), retrying in " +
           std::to_string(kReconnectSeconds) + " s";
}

std::string RecordingStoppedText(const std::string& path, const std::string& reason) {
    return "recording stopped: " + path + ": " + reason +
           " (the frames received stay; decoding goes on)";
}

}  // namespace nimbra
