// The frame log kept as its frames: each line's length and logged bytes once, all bytes in one
// arena, and a line's text made again only when it is asked for (the debug tab's view).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/load_sink.h"

namespace nimbra {

class FrameLogLines final : public LoadSink {
  public:
    // Frame bytes kept at most; beyond it the log ends with kFrameLogFullLine, as the text did.
    explicit FrameLogLines(std::size_t byteLimit = std::size_t{256} << 20) : limit_(byteLimit) {}

    void Record(Group, const TelemetryRecord&) override {}
    // Takes the log text (whole lines, CR LF ended) and keeps it as frames.
    void Log(std::string& pending) override;

    // A line of the window's own (a summary after a load), kept as UTF-8 text.
    void AddNote(std::string_view utf8);

    std::size_t Count() const { return lines_.size(); }
    bool IsNote(std::size_t i) const { return lines_[i].note; }
    // Line i exactly as the log text has it, without its CR LF.
    void AppendLine(std::string& out, std::size_t i) const;
    std::string Line(std::size_t i) const;
    // The characters of line i, without making it.
    std::size_t LineSize(std::size_t i) const;
    // The whole log text, as the readers wrote it.
    std::string Text() const;
    bool Full() const { return full_; }

  private:
    struct Entry {
        std::uint64_t start;   // first byte in bytes_
        std::int64_t length;   // the logged length; for a text entry, its size
        std::uint32_t groups;  // bytes logged
        bool text;             // kept as text (a line not of the usual form)
        bool note = false;     // a note's UTF-8 text
    };
    void Keep(std::string_view line);

    std::size_t limit_;
    bool full_ = false;
    std::vector<std::uint8_t> bytes_;
    std::vector<Entry> lines_;
};

}  // namespace nimbra
