// The XDG settings and data folders, from the environment.
#include "io/xdg_paths.h"

#include <cstdlib>

namespace nimbra {
namespace {

// The variable when it holds an absolute path (a relative one is to be ignored), else
// $HOME + `fallback`.
std::string XdgFolder(const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + fallback;
}

}  // namespace

std::string ConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string NimbraConfigDir() {
    return ConfigHome() + "/nimbra";
}

std::string DataHome() {
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

}  // namespace nimbra
