// KISS and text files are read forward in chunks. The SatNOGS reader walks its mapped file
// backward; the progress hook says how far it is, and everything behind that point is released.
#include "readers/streamed_load.h"

#include <algorithm>
#include <new>

#include "io/chunked_file.h"
#include "io/mapped_file.h"

namespace nimbra {

namespace {

// A capture read forward in chunks into one buffer: no mapping, and nothing to give back.
template <typename Reader>
LoadResult StreamInChunks(DecoderState& state, const std::string& path, const LoadHooks& hooks) {
    ChunkedFile file;
    FileResult opened = file.Open(path);
    if (!opened.ok) return {false, opened.error, {}};
    state.BeginSource(path);
    try {
        Reader reader(state, hooks, file.Size());
        // The chunks are small: progress is told every kProgressStep bytes, not every chunk.
        std::size_t done = 0, told = 0;
        auto tell = [&] {
            if (hooks.onProgress) hooks.onProgress(done, std::max(done, file.Size()));
            told = done;
        };
        for (std::string_view chunk; !(chunk = file.Next()).empty();) {
            reader.Feed(chunk);
            done += chunk.size();
            if (done - told >= kProgressStep) tell();
        }
        if (done != told) tell();
        reader.Finish();
    } catch (const std::bad_alloc&) {
        return {false, "not enough memory to read it all", {}};
    }
    if (!file.Error().empty()) return {false, file.Error(), {}};
    return {};
}

// A SatNOGS export is mapped: the reader first finds every line, touching the whole file, then
// handles the lines from the last one. All is released once, then what lies behind as it goes.
LoadResult StreamSatnogsFile(DecoderState& state, const std::string& path, LoadHooks hooks) {
    MappedFile file;
    FileResult opened = file.Open(path);
    if (!opened.ok) return {false, opened.error, {}};
    const std::string_view bytes = file.Bytes();
    state.BeginSource(path);

    // The caller's own progress hooks still run, after the release.
    auto progress = std::move(hooks.onProgress);
    auto csvLine = std::move(hooks.onCsvLine);
    hooks.onCsvLine = [&file, csvLine, size = bytes.size(),
                       first = true](std::int64_t line) mutable {
        if (first) file.Release(0, size);
        first = false;
        if (csvLine) csvLine(line);
    };
    hooks.onProgress = [&file, progress](std::size_t left, std::size_t total) {
        file.Release(total - left, total);
        if (progress) progress(left, total);
    };
    try {
        ReadSatnogsBytes(state, bytes, hooks);
    } catch (const std::bad_alloc&) {
        return {false, "not enough memory to read it all", {}};
    }
    return {};
}

}  // namespace

LoadResult StreamCaptureFile(DecoderState& state, CaptureKind kind, const std::string& path,
                             LoadHooks hooks) {
    state.NotHex = {};  // a KISS capture has no hex to count
    state.FrameNotHex = false;
    LoadResult result;
    switch (kind) {
        case CaptureKind::Kiss:
            result = StreamInChunks<KissCaptureReader>(state, path, hooks);
            break;
        case CaptureKind::Text:
            result = StreamInChunks<TextCaptureReader>(state, path, hooks);
            break;
        case CaptureKind::Satnogs:
            result = StreamSatnogsFile(state, path, std::move(hooks));
            break;
    }
    result.notHex = state.NotHex;
    state.FrameNotHex = false;
    return result;
}

}  // namespace nimbra
