// Reading and writing conf.ini, the window program's own settings file.
#include "io/conf_ini.h"

#include <cctype>

namespace nimbra {
namespace {

// Only spaces and tabs are trimmed; line ends are already split off by ParseConfIni.
std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Each byte goes through unsigned char, so bytes above 0x7F never reach toupper as negative
// values.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "#" counts only as the very first byte. An indented "#" line is still ignored, because its key
// keeps the "#" and matches nothing.
void ApplyLine(std::string_view line, ConfIni& conf) {
    if (line.empty() || line.front() == '#') return;
    // Only the first "=" splits: "IMAGE_PATH = /a=b" gives the key IMAGE_PATH and the value
    // "/a=b".
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return;
    const std::string key = Upper(Trim(line.substr(0, eq)));
    const std::string_view value = Trim(line.substr(eq + 1));
    // Each match assigns over any earlier value, so a repeated key keeps its last value.
    if (key == "IMAGE_PATH")
        conf.imagePath = std::string(value);
    else if (key == "PICTURES_PATH")
        conf.picturesPath = std::string(value);
    else if (key == "SCREENSHOT")
        conf.screenshot = Upper(value) == "YES";
}

}  // namespace

ConfIni ParseConfIni(std::string_view bytes) {
    ConfIni conf;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // editors' UTF-8 mark
    while (!bytes.empty()) {
        const auto end = bytes.find_first_of("\r\n");
        ApplyLine(bytes.substr(0, end), conf);
        if (end == std::string_view::npos) break;
        // CR LF is taken as one line end, and a lone CR or LF as one. With "A=1\r\nB=2", end is 3
        // and 5 bytes are removed. A trailing lone CR removes 4 and ends the loop.
        const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
        bytes.remove_prefix(end + (crlf ? 2 : 1));
    }
    return conf;
}

}  // namespace nimbra
