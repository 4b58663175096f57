// The frame log: one line per frame, "<length> | " then two hex digits and a space per logged
// byte, then CR LF. Lines are written straight into the state's log through a LogLineWriter,
// which sizes the buffer once per line; the hot loop is a table look-up per byte.
#pragma once

#include <cstdint>
#include <string>

#include "telemetry/decoder_state.h"

namespace nimbra {

// Ends the log once it has reached DecoderState::FrameLogLimit.
inline constexpr const char* kFrameLogFullLine =
    "... the frame log is full: later frames are decoded but not logged\r\n";

// Makes room for `extra` more bytes of log in one step before a file is read. Growth stays
// geometric, so a run of many loads does not copy the whole log once per file.
// A streamed load's log is handed over in pieces and needs no room.
void ReserveLog(DecoderState& state, std::size_t extra);

class LogLineWriter {
  public:
    // Starts "<length> | " with room for `maxGroups` hex groups in the state's FrameLog (or in
    // a scratch buffer that is thrown away, once the log is full).
    LogLineWriter(DecoderState& state, long long length, std::size_t maxGroups);
    ~LogLineWriter() { Finish(); }
    LogLineWriter(const LogLineWriter&) = delete;
    LogLineWriter& operator=(const LogLineWriter&) = delete;

    void Group(std::uint8_t b) { p_ = Put(p_, b); }
    void Groups(const std::uint8_t* bytes, std::size_t n) {
        char* p = p_;  // a local cursor: stores through char* would make p_ reload every byte
        for (std::size_t i = 0; i < n; ++i)
            p = Put(p, bytes[i]);
        p_ = p;
    }
    // Ends the line with CR LF and trims the unused room (also done by the destructor).
    void Finish();

  private:
    static char* Put(char* p, std::uint8_t b) {
        p[0] = kTable[2 * b];
        p[1] = kTable[2 * b + 1];
        p[2] = ' ';
        return p + 3;
    }
    static const char kTable[513];
    std::string& Target(DecoderState& state, std::size_t needed);
    std::string& log_;
    char* p_;
    bool finished_ = false;
};

}  // namespace nimbra
