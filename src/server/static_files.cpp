// Serving the page's files.
#include "server/static_files.h"

#include <filesystem>
#include <system_error>

#include "io/file_io.h"

namespace nimbra::server {

// Checks the text first and the file system second. "js/page.js" passes. "a//b", "/x" and "x/"
// fail on an empty part, and ".git/x" or "../x" fail on a part that starts with a dot.
std::optional<std::string> SafeFilePath(const std::string& root, std::string_view relative) {
    if (root.empty() || relative.empty() || relative.size() > 512) return std::nullopt;
    // Each part a plain name: no "..", no hidden files, no backslashes or control bytes.
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        if (part.empty() || part.front() == '.') return std::nullopt;
        for (const unsigned char c : part)
            if (c < 0x20 || c == '\\' || c == 0x7F) return std::nullopt;
        start = end + 1;
    }
    std::error_code ec;
    // Both paths are made canonical, resolving links, so the prefix test below compares real
    // locations. A file that does not exist fails here.
    const auto base = std::filesystem::canonical(root, ec);
    if (ec) return std::nullopt;
    const auto file = std::filesystem::canonical(base / std::string(relative), ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    // Compares whole path elements, not characters. A root of "/srv/web" does not contain
    // "/srv/website/x", although the two strings share a prefix.
    const auto [baseEnd, fileAt] =
        std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (baseEnd != base.end()) return std::nullopt;  // a link that leads out of the folder
    return file.string();
}

// Matched on the end of the name and case sensitive, so "PAGE.HTML" falls through to
// application/octet-stream.
std::string ContentTypeOf(std::string_view name) {
    auto ends = [&](std::string_view ext) { return name.ends_with(ext); };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".json") || ends(".map")) return "application/json";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".png")) return "image/png";
    if (ends(".jpg")) return "image/jpeg";
    if (ends(".ico")) return "image/x-icon";
    return "application/octet-stream";
}

Response ServeFile(const std::string& root, std::string_view relative) {
    const auto path = SafeFilePath(root, relative);
    // A refused path and an unreadable file both give the same 404 answer.
    if (!path) return TextResponse(404, "Error: not found");
    Response r;
    if (!ReadWholeFile(*path, r.body).ok) return TextResponse(404, "Error: not found");
    r.contentType = ContentTypeOf(*path);
    // no-cache makes the browser revalidate the file on each use instead of reusing a stale copy.
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

}  // namespace nimbra::server
