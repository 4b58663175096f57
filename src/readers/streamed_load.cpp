// The readers walk KISS and text files forward and SatNOGS files backward; the progress hook
// says how far they are, and everything behind that point is released.
#include "readers/streamed_load.h"

#include <new>

#include "io/mapped_file.h"

namespace nimbra {

LoadResult StreamCaptureFile(DecoderState& state, CaptureKind kind, const std::string& path,
                             LoadHooks hooks) {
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
