// The XDG base directory rules for user data.
#include "io/xdg_paths.h"

#include <cstdlib>

namespace nimbra {

std::string XdgDataHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return data;  // a relative value is to be ignored
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

}  // namespace nimbra
