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

    if (kind == CaptureKind::Satnogs) {
        // The reader first finds every line, touching the whole file, then handles the lines
        // from the last one: all is released once, then what lies behind as it goes.
        hooks.onCsvLine = [&file, size = bytes.size(), first = true](std::int64_t) mutable {
            if (first) file.Release(0, size);
            first = false;
        };
        hooks.onProgress = [&](std::size_t left, std::size_t total) {
            file.Release(total - left, total);
        };
    } else {
        hooks.onProgress = [&](std::size_t done, std::size_t) { file.Release(0, done); };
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
