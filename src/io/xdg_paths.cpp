// The XDG settings folder, from the environment.
#include "io/xdg_paths.h"

#include <cstdlib>

namespace nimbra {

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.config";
}

std::string NimbraConfigDir() {
    return ConfigHome() + "/nimbra";
}

}  // namespace nimbra
