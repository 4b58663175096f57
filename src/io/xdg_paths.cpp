// The XDG base and user directories, read from the environment and user-dirs.dirs.
#include "io/xdg_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace nimbra {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string Home() {
    return Env("HOME");
}

// A user-dirs.dirs line: XDG_PICTURES_DIR="$HOME/Pictures" (only "$HOME/" or an absolute path).
std::string PicturesFromUserDirs() {
    std::ifstream in(XdgConfigHome() + "/user-dirs.dirs");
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

std::string XdgConfigHome() {
    const std::string config = Env("XDG_CONFIG_HOME");
    return !config.empty() && config[0] == '/' ? config : Home() + "/.config";
}

std::string XdgPicturesDir() {
    std::string pictures = Env("XDG_PICTURES_DIR");
    if (pictures.empty()) pictures = PicturesFromUserDirs();
    return pictures.empty() ? Home() + "/Pictures" : pictures;
}

std::string NimbraConfigDir() {
    return XdgConfigHome() + "/nimbra";
}

std::string NimbraPicturesDir() {
    return XdgPicturesDir() + "/NIMBRA";
}

bool FolderIsWritable(const std::string& folder) {
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace nimbra
