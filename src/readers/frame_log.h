// The frame log: one line per frame, "<length> | " then two hex digits and a space per logged
// byte, then CR LF. Lines are written straight into the state's log through a LogLineWriter,
// which sizes the buffer once per line; the hot loop is a table look-up per byte.
#pragma once

#include <cstdint>
#include <string>

namespace nimbra {

class LogLineWriter {
  public:
    // Starts "<length> | " with room for `maxGroups` hex groups.
    LogLineWriter(std::string& log, long long length, std::size_t maxGroups);
    ~LogLineWriter() { Finish(); }
    LogLineWriter(const LogLineWriter&) = delete;
    LogLineWriter& operator=(const LogLineWriter&) = delete;

    void Group(std::uint8_t b) {
        const char* digits = kTable + 2 * b;
        p_[0] = digits[0];
        p_[1] = digits[1];
        p_[2] = ' ';
        p_ += 3;
    }
    void Groups(const std::uint8_t* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            Group(bytes[i]);
    }
    // Ends the line with CR LF and trims the unused room (also done by the destructor).
    void Finish();

  private:
    static const char kTable[513];
    std::string& log_;
    char* p_;
    bool finished_ = false;
};

}  // namespace nimbra
