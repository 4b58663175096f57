// Where the programs keep their settings on a Linux desktop (XDG base directories).
#pragma once

#include <string>

namespace nimbra {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string ConfigHome();
// The settings folder of this program: ConfigHome()/nimbra.
std::string NimbraConfigDir();

}  // namespace nimbra
