// The optional conf.ini beside the window program: where screenshots go and whether the
// screenshot button is shown. Parsed from the file's bytes, so it is tested without files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

struct ConfIni {
    // IMAGE_PATH: the screenshot prefix, in the letter case it was written (file systems here
    // tell case apart, so an upper-cased folder would name another folder).
    std::optional<std::string> imagePath;
    // SCREENSHOT: true for "YES" in any letter case, false for any other value.
    std::optional<bool> screenshot;
    // PICTURES_PATH: the folder of the assembled pictures, as written.
    std::optional<std::string> picturesPath;
};

// Lines end in CR LF, LF or CR; the last line counts without a line end. Empty lines and lines
// starting with "#" are skipped, as are lines without "=" and unknown keys. Keys and values are
// trimmed and keys match in any letter case; a value may hold "="; the last duplicate wins.
ConfIni ParseConfIni(std::string_view bytes);

}  // namespace nimbra
