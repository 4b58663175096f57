// KISS files are read in chunks. The text and SatNOGS readers walk their mapped files forward
// and backward; the progress hook says how far they are, and everything behind that point is
// released.
#include "readers/streamed_load.h"

#include <algorithm>
#include <new>

#include "io/chunked_file.h"
#include "io/mapped_file.h"

namespace nimbra {

namespace {

// A KISS capture is read in chunks into one buffer: no mapping, and nothing to give back.
LoadResult StreamKissFile(DecoderState& state, const std::string& path, const LoadHooks& hooks) {
    ChunkedFile file;
    FileResult opened = file.Open(path);
    if (!opened.ok) return {false, opened.error};
    state.BeginSource(path);
    try {
        KissCaptureReader reader(state, hooks, file.Size());
        std::size_t done = 0;
        for (std::string_view chunk; !(chunk = file.Next()).empty();) {
            reader.Feed(chunk);
            done += chunk.size();
            if (hooks.onProgress) hooks.onProgress(done, std::max(done, file.Size()));
        }
    } catch (const std::bad_alloc&) {
        return {false, "not enough memory to read it all"};
    }
    if (!file.Error().empty()) return {false, file.Error()};
    return {};
}

}  // namespace

LoadResult StreamCaptureFile(DecoderState& state, CaptureKind kind, const std::string& path,
                             LoadHooks hooks) {
    if (kind == CaptureKind::Kiss) return StreamKissFile(state, path, hooks);
    MappedFile file;
    FileResult opened = file.Open(path);
    if (!opened.ok) return {false, opened.error};
    const std::string_view bytes = file.Bytes();
    state.BeginSource(path);

    // The caller's own progress hooks still run, after the release.
    auto progress = std::move(hooks.onProgress);
    auto csvLine = std::move(hooks.onCsvLine);
    if (kind == CaptureKind::Satnogs) {
        // The reader first finds every line, touching the whole file, then handles the lines
        // from the last one: all is released once, then what lies behind as it goes.
        hooks.onCsvLine = [&file, csvLine, size = bytes.size(), first = true](
                              std::int64_t line) mutable {
            if (first) file.Release(0, size);
            first = false;
            if (csvLine) csvLine(line);
        };
        hooks.onProgress = [&file, progress](std::size_t left, std::size_t total) {
            file.Release(total - left, total);
            if (progress) progress(left, total);
        };
    } else {
        hooks.onProgress = [&file, progress](std::size_t done, std::size_t total) {
            file.Release(0, done);
            if (progress) progress(done, total);
        };
    }
    try {
        switch (kind) {
            case CaptureKind::Kiss:
                ReadKissBytes(state, bytes, hooks);
                break;
            case CaptureKind::Text:
                ReadTextBytes(state, bytes, hooks);
                break;
            case CaptureKind::Satnogs:
                ReadSatnogsBytes(state, bytes, hooks);
                break;
        }
    } catch (const std::bad_alloc&) {
        return {false, "not enough memory to read it all"};
    }
    return {};
}

}  // namespace nimbra
