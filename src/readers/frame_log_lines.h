// The frame log kept as its frames: each line's length and logged bytes once, all bytes in one
// arena, and a line's text made again only when it is asked for (the debug tab's view).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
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
        std::uint32_t chunk, offset;  // where its bytes are
        std::int64_t length;          // the logged length; for a text entry, its size
        std::uint32_t groups;         // bytes logged
        bool text;                    // kept as text (a line not of the usual form)
        bool note;                    // a note's UTF-8 text
    };
    // The bytes go into chunks that never move: a growing log is neither copied nor touched
    // twice, which on a load of many frames took as long as reading them.
    struct Chunk {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size, capacity;
    };
    static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
    std::uint8_t* Room(std::size_t n);   // n free bytes at the end of the last chunk
    void Take(Entry& e, std::size_t n);  // e's bytes are the n bytes Room() gave
    const std::uint8_t* BytesOf(const Entry& e) const;
    void Keep(std::string_view line);

    std::size_t limit_;
    bool full_ = false;
    std::size_t total_ = 0;  // bytes kept
    std::vector<Chunk> chunks_;
    std::deque<Entry> lines_;  // grows without moving what it holds
};

}  // namespace nimbra
