// Reading and checking access tokens.
#include "server/tokens.h"

#include <sstream>

#include "io/file_io.h"

namespace nimbra::server {

// In each line the first word is the token and the rest, after blanks, is its name. Blank lines
// and lines whose first word starts with '#' are skipped. A token listed twice keeps its last
// name, because Add overwrites.
bool Tokens::Load(const std::string& path, std::string& error) {
    std::string text;
    const FileResult read = ReadWholeFile(path, text);
    if (!read.ok) {
        error = path + ": " + read.error;
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Drops the CR of a CR LF file so that it does not end up in the token or the name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string token, name;
        if (!(words >> token) || token[0] == '#') continue;
        std::getline(words >> std::ws, name);
        Add(token, name);
    }
    if (tokens_.empty()) {
        error = path + ": holds no token";
        return false;
    }
    return true;
}

std::optional<std::string> Tokens::CheckToken(std::string_view token) const {
    // An empty token never matches, even one that was added through Add.
    if (token.empty()) return std::nullopt;
    const auto it = tokens_.find(std::string(token));
    if (it == tokens_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Tokens::Check(const std::string* authorization) const {
    if (!authorization) return std::nullopt;
    std::string_view a = *authorization;
    constexpr std::string_view kScheme = "Token ";
    // The scheme is case sensitive and needs exactly "Token " at the start. Spaces after it and at
    // the end are trimmed, so "Token  abc " checks "abc".
    if (a.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    a.remove_prefix(kScheme.size());
    while (!a.empty() && a.front() == ' ')
        a.remove_prefix(1);
    while (!a.empty() && a.back() == ' ')
        a.remove_suffix(1);
    return CheckToken(a);
}

}  // namespace nimbra::server
