// The XDG settings, data and pictures folders, from the environment and user-dirs.dirs.
#include "io/xdg_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace nimbra {
namespace {

std::string Home() {
    const char* home = std::getenv("HOME");
    return home && home[0] ? home : ".";
}

// The variable when it holds an absolute path (a relative one is to be ignored), else
// $HOME + `fallback`.
std::string XdgFolder(const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') return xdg;
    return Home() + fallback;
}

// A user-dirs.dirs line: XDG_PICTURES_DIR="$HOME/Pictures" (only "$HOME/" or an absolute path).
std::string PicturesFromUserDirs() {
    std::ifstream in(ConfigHome() + "/user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return "";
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

std::string XdgPicturesDir() {
    const char* xdg = std::getenv("XDG_PICTURES_DIR");
    if (xdg && xdg[0] == '/') return xdg;
    const std::string pictures = PicturesFromUserDirs();
    return pictures.empty() ? Home() + "/Pictures" : pictures;
}

std::string NimbraPicturesDir() {
    return XdgPicturesDir() + "/NIMBRA";
}

bool FolderIsWritable(const std::string& folder) {
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace nimbra
