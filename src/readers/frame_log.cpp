// Writing the frame log's lines, one per frame, with the log's limit.
#include "readers/frame_log.h"

#include <algorithm>
#include <charconv>

namespace nimbra {

// Put reads characters 2*b and 2*b+1, so the table holds 256 pairs plus the terminator.
const char LogLineWriter::kTable[513] =
    "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
    "202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F"
    "404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F"
    "606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F"
    "808182838485868788898A8B8C8D8E8F909192939495969798999A9B9C9D9E9F"
    "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF"
    "C0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDF"
    "E0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF";

void ReserveLog(DecoderState& state, std::size_t extra) {
    if (state.Sink) return;
    std::string& log = state.FrameLog;
    const std::size_t needed = log.size() + extra;
    // Growth is geometric: capacity 1000, size 900 and extra 300 reserve 2000, not 1200.
    if (needed > log.capacity()) log.reserve(std::max(needed, log.capacity() * 2));
}

std::string& LogLineWriter::Target(DecoderState& state, std::size_t needed) {
    if (state.Sink) {
        // With a sink, the log goes to it in pieces of at least kLogPiece.
        if (state.FrameLog.size() >= kLogPiece) state.Sink->Log(state.FrameLog);
        return state.FrameLog;
    }
    // Only the first line past FrameLogLimit adds the full note; the flag then stays set.
    if (!state.FrameLogFull && state.FrameLog.size() + needed > state.FrameLogLimit) {
        state.FrameLogFull = true;
        state.FrameLog += kFrameLogFullLine;
    }
    if (!state.FrameLogFull) return state.FrameLog;
    // Once full, lines go to a per-thread scratch buffer, cleared each time, and are dropped.
    thread_local std::string scratch;
    scratch.clear();
    return scratch;
}

LogLineWriter::LogLineWriter(DecoderState& state, long long length, std::size_t maxGroups)
    : log_(Target(state, 24 + 3 * maxGroups + 2)) {
    const std::size_t start = log_.size();
    log_.resize(start + 24 + 3 * maxGroups + 2);
    char* p = log_.data() + start;
    p = std::to_chars(p, p + 21, length).ptr;
    p[0] = ' ';
    p[1] = '|';
    p[2] = ' ';
    p_ = p + 3;
}

void LogLineWriter::Finish() {
    // Keeps the destructor from adding a second CR LF after Finish.
    if (finished_) return;
    finished_ = true;
    p_[0] = '\r';
    p_[1] = '\n';
    // Trims the reserve to the written text.
    log_.resize(static_cast<std::size_t>(p_ + 2 - log_.data()));
}

}  // namespace nimbra
