// Reader selection, and the file loads of the three readers.
#include "readers/capture_readers.h"

#include <algorithm>
#include <cctype>

#include "readers/streamed_load.h"

namespace nimbra {
namespace {

std::string Lower(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

std::optional<CaptureKind> KindFromExtension(const std::string& path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "run.1/capture" has no extension; only
    // '/' counts as a separator.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    // "CAPTURE.KSS" and "capture.kss" choose the same reader; "file." gives an empty extension and
    // no kind.
    std::string ext = Lower(path.substr(dot + 1));
    if (ext == "kss") return CaptureKind::Kiss;
    if (ext == "txt") return CaptureKind::Text;
    if (ext == "csv") return CaptureKind::Satnogs;
    return std::nullopt;
}

std::optional<CaptureKind> KindFromName(const std::string& name) {
    // Matching is case-insensitive, so "KISS" works, and each name KindName returns reads back to
    // its own kind.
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
    // Reached only by a value outside the three enumerators.
    return "";
}

// Every file load reads its file one way, through StreamCaptureFile.
LoadResult LoadKissFile(DecoderState& state, const std::string& path, const LoadHooks& hooks) {
    // The three named loads differ only in the kind they pass, so every file is streamed the same
    // way.
    return StreamCaptureFile(state, CaptureKind::Kiss, path, hooks);
}

LoadResult LoadTextFile(DecoderState& state, const std::string& path, const LoadHooks& hooks) {
    return StreamCaptureFile(state, CaptureKind::Text, path, hooks);
}

LoadResult LoadSatnogsCsv(DecoderState& state, const std::string& path, const LoadHooks& hooks) {
    return StreamCaptureFile(state, CaptureKind::Satnogs, path, hooks);
}

LoadResult LoadCaptureFile(DecoderState& state, CaptureKind kind, const std::string& path,
                           const LoadHooks& hooks) {
    // For a kind chosen at run time, for example from KindFromExtension or KindFromName.
    return StreamCaptureFile(state, kind, path, hooks);
}

}  // namespace nimbra
