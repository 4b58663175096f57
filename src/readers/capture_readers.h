// The three capture file readers and what they share: the outcome of one file, progress hooks
// for the window, and the choice of reader by kind or file extension.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "live/kiss_stream.h"
#include "readers/received_frame.h"
#include "telemetry/decoder_state.h"

namespace nimbra {

struct LoadResult {
    bool ok = true;      // false: the file could not be read, no frame was handled
    std::string error;   // why, e.g. "No such file or directory"
    NotHexLines notHex;  // text captures: lines of hex that is not hex
};

struct LoadHooks {
    // SatNOGS reader: called before each line with its number (counting down to 0), so the
    // window can show it and let pending events run.
    std::function<void(std::int64_t lineNumber)> onCsvLine;
    // All readers: called now and then with the bytes handled so far and the file's size.
    std::function<void(std::size_t done, std::size_t total)> onProgress;
    // All readers: called with each frame as read, before it is logged and decoded. Returning
    // false skips both (a load that merges duplicate copies collects its frames first).
    std::function<bool(const ReceivedFrame&)> onFrame;
};

enum class CaptureKind { Kiss, Text, Satnogs };

// .kss KISS, .txt gr-satellites text, .csv SatNOGS CSV (any letter case); no value otherwise.
std::optional<CaptureKind> KindFromExtension(const std::string& path);
// "kiss", "text", "satnogs".
std::optional<CaptureKind> KindFromName(const std::string& name);
// The name KindFromName reads: "kiss", "text" or "satnogs".
const char* KindName(CaptureKind kind);

LoadResult LoadKissFile(DecoderState& state, const std::string& path, const LoadHooks& hooks = {});
LoadResult LoadTextFile(DecoderState& state, const std::string& path, const LoadHooks& hooks = {});
LoadResult LoadSatnogsCsv(DecoderState& state, const std::string& path,
                          const LoadHooks& hooks = {});

// The same readers over bytes already in memory (the file readers, the fuzzers and the
// benchmarks all come through here).
void ReadKissBytes(DecoderState& state, std::string_view bytes, const LoadHooks& hooks = {});
void ReadTextBytes(DecoderState& state, std::string_view bytes, const LoadHooks& hooks = {});
void ReadSatnogsBytes(DecoderState& state, std::string_view bytes, const LoadHooks& hooks = {});

// A KISS capture read in chunks of any size, split anywhere, exactly as ReadKissBytes reads the
// whole (a file read piece by piece, without holding it). Each reader keeps its own copy of the
// hooks.
class KissCaptureReader {
  public:
    // `sizeHint`: the capture's size, when known, to reserve the frame log.
    KissCaptureReader(DecoderState& state, const LoadHooks& hooks, std::size_t sizeHint);
    void Feed(std::string_view chunk);
    void Finish() {}  // bytes after the last FEND are an unterminated frame: dropped

  private:
    DecoderState& state_;
    KissStream stream_;
};

// A gr-satellites text dump read in chunks of any size, split anywhere, exactly as
// ReadTextBytes reads the whole.
class TextCaptureReader {
  public:
    TextCaptureReader(DecoderState& state, const LoadHooks& hooks, std::size_t sizeHint);
    void Feed(std::string_view chunk);  // a line cut by the chunk's end waits for the next one
    void Finish();                      // the end of the file: the last piece is a line too

  private:
    void Line(std::string_view line);

    DecoderState& state_;
    LoadHooks hooks_;
    std::string partial_;
    std::int64_t lineNumber_ = 0;
    bool frameNotHex_ = false;  // a hex line of the frame being read was not hex
    std::string received_;  // the frame's bytes as received, for the frame hook
};

// How often a load tells its progress: every this many bytes read, and at the end.
inline constexpr std::size_t kProgressStep = std::size_t{1} << 20;

// Bytes already in memory read with a chunked reader, in slices of kProgressStep when progress
// is to be told (ReadKissBytes and ReadTextBytes).
template <typename Reader>
void ReadInSlices(DecoderState& state, std::string_view bytes, const LoadHooks& hooks) {
    Reader reader(state, hooks, bytes.size());
    const std::size_t slice =
        hooks.onProgress ? kProgressStep : std::max<std::size_t>(bytes.size(), 1);
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = std::min(slice, bytes.size() - done);
        reader.Feed(bytes.substr(done, n));
        done += n;
        if (hooks.onProgress) hooks.onProgress(done, bytes.size());
    }
    reader.Finish();
}

LoadResult LoadCaptureFile(DecoderState& state, CaptureKind kind, const std::string& path,
                           const LoadHooks& hooks = {});

// Sets FrameTime from a time frame (KISS command byte 9 first, unescaped): the time it holds
// as "YYYY-MM-DD HH:MM:SS", or empty when it holds no valid time.
void TimeFromKissFrame(DecoderState& state, std::string_view timeFrame);
// The reception time a KISS time frame (command byte 9 first) carries, in milliseconds since
// 1970 (UTC): 8 bytes of binary milliseconds up to the year 9999, or a text whose first 19
// characters are a valid "YYYY-MM-DD HH:MM:SS"; none otherwise.
std::optional<std::int64_t> KissTimeMillis(std::string_view timeFrame);

}  // namespace nimbra
