// Reader selection and the file-reading wrapper shared by the three readers.
#include "readers/capture_readers.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "io/file_io.h"

namespace nimbra {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

using ByteReader = void (*)(DecoderState&, std::string_view, const LoadHooks&);

LoadResult LoadWith(ByteReader read, DecoderState& state, const std::string& path,
                    const LoadHooks& hooks) {
    std::string bytes;
    FileResult file = ReadWholeFile(path, bytes);
    if (!file.ok) return {false, file.error};
    state.BeginSource(path);
    try {
        read(state, bytes, hooks);
    } catch (const std::bad_alloc&) {
        // What was decoded so far stays; the caller reports the file as not read in full.
        return {false, "not enough memory to read it all"};
    }
    return {};
}

}  // namespace

std::optional<CaptureKind> KindFromExtension(const std::string& path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    std::string ext = Lower(path.substr(dot + 1));
    if (ext == "kss") return CaptureKind::Kiss;
    if (ext == "txt") return CaptureKind::Text;
    if (ext == "csv") return CaptureKind::Satnogs;
    return std::nullopt;
}

std::optional<CaptureKind> KindFromName(const std::string& name) {
    std::string n = Lower(name);
    if (n == "kiss") return CaptureKind::Kiss;
    if (n == "text") return CaptureKind::Text;
    if (n == "satnogs") return CaptureKind::Satnogs;
    return std::nullopt;
}

const char* KindName(CaptureKind kind) {
    switch (kind) {
        case CaptureKind::Kiss:
            return "kiss";
        case CaptureKind::Text:
            return "text";
        case CaptureKind::Satnogs:
            return "satnogs";
    }
    return "";
}

LoadResult LoadKissFile(DecoderState& state, const std::string& path, const LoadHooks& hooks) {
    return LoadWith(ReadKissBytes, state, path, hooks);
}

LoadResult LoadTextFile(DecoderState& state, const std::string& path, const LoadHooks& hooks) {
    return LoadWith(ReadTextBytes, state, path, hooks);
}

LoadResult LoadSatnogsCsv(DecoderState& state, const std::string& path, const LoadHooks& hooks) {
    return LoadWith(ReadSatnogsBytes, state, path, hooks);
}

LoadResult LoadCaptureFile(DecoderState& state, CaptureKind kind, const std::string& path,
                           const LoadHooks& hooks) {
    switch (kind) {
        case CaptureKind::Kiss:
            return LoadKissFile(state, path, hooks);
        case CaptureKind::Text:
            return LoadTextFile(state, path, hooks);
        case CaptureKind::Satnogs:
            return LoadSatnogsCsv(state, path, hooks);
    }
    return {false, "unknown capture kind"};
}

}  // namespace nimbra
