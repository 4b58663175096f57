// Writing a live session's recording as the bytes arrive, and syncing it to disk.
#include "live/live_recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "readers/kiss_codec.h"

namespace nimbra {
namespace {

// Wraps a frame in FEND on both sides and escapes FEND as FESC TFEND and FESC as FESC TFESC; for
// example bytes A FEND B become FEND A FESC TFEND B FEND.
void AppendEncoded(std::string& out, std::string_view frame) {
    out.push_back(static_cast<char>(kiss::FEND));
    // Copy the runs between bytes that need escaping whole; most frames have none.
    std::size_t start = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const auto c = static_cast<unsigned char>(frame[i]);
        if (c != kiss::FEND && c != kiss::FESC) continue;
        out.append(frame.substr(start, i - start));
        out.push_back(static_cast<char>(kiss::FESC));
        out.push_back(static_cast<char>(c == kiss::FEND ? kiss::TFEND : kiss::TFESC));
        start = i + 1;
    }
    out.append(frame.substr(start));
    out.push_back(static_cast<char>(kiss::FEND));
}

}  // namespace

std::string LiveRecordingName(std::int64_t startMillis) {
    // The name gives the start time in UTC as year, month and day, then hour, minute and second.
    const std::time_t seconds = static_cast<std::time_t>(startMillis / 1000);
    std::tm t{};
    gmtime_r(&seconds, &t);
    char name[64];
    std::snprintf(name, sizeof name, "nimbra_live_%04d%02d%02d_%02d%02d%02d.kss", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

bool LiveRecording::Open(const std::string& path, std::string& error, bool mustBeNew) {
    // A file already open is flushed and closed first.
    Close();
    // With mustBeNew an existing file makes open fail; otherwise it is truncated; O_CLOEXEC keeps
    // the descriptor out of programs this process starts.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL : O_TRUNC);
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    path_ = path;
    error_.clear();
    written_ = 0;
    unsynced_ = false;
    return true;
}

void LiveRecording::Add(const KissFrame& frame) {
    if (fd_ < 0) return;
    // Each data frame is recorded after a time frame: the one received, or one made from the
    // arrival time.
    if (!frame.timeFrame.empty()) {
        AppendEncoded(queued_, frame.timeFrame);
    } else {
        // Command byte 9, then the arrival milliseconds as 8 bytes, most significant first (i = 0
        // takes bits 56 to 63); Add only queues, and Flush writes.
        char time[9] = {9};
        const auto millis = static_cast<std::uint64_t>(frame.arrivalMillis);
        for (int i = 0; i < 8; ++i)
            time[1 + i] = static_cast<char>(millis >> (8 * (7 - i)));
        AppendEncoded(queued_, std::string_view(time, sizeof time));
    }
    AppendEncoded(queued_, frame.frame);
}

// After a failure the recording stays closed, and every later Flush returns false because error_
// is set.
bool LiveRecording::Fail(int err) {
    error_ = std::strerror(err);
    queued_.clear();
    ::close(fd_);
    fd_ = -1;
    return false;
}

bool LiveRecording::Flush(std::int64_t nowMillis) {
    if (fd_ < 0) return error_.empty();
    std::size_t done = 0;
    while (done < queued_.size()) {
        // Loops because write may take only part of the buffer, and retries when interrupted.
        const ssize_t n = ::write(fd_, queued_.data() + done, queued_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += done;
    unsynced_ = unsynced_ || done > 0;
    queued_.clear();
    // Syncs at most once per 1000 ms of nowMillis; for example a sync at 5000 and a flush at 5600
    // leave the data unsynced until a flush at 6000 or later.
    if (unsynced_ && nowMillis - lastSync_ >= 1000) {
        // EINVAL and EROFS come from descriptors that cannot be synced, and are not treated as
        // failures.
        if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) return Fail(errno);
        lastSync_ = nowMillis;
        unsynced_ = false;
    }
    return true;
}

void LiveRecording::Close() {
    if (fd_ < 0) return;
    // lastSync_ + 1000 makes the one-second check pass, so queued and unsynced data are synced
    // before closing; when Flush fails, Fail has already closed the descriptor.
    if (Flush(lastSync_ + 1000) && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace nimbra
