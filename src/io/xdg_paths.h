// Where per-user data lives on a Linux desktop (the XDG base directory rules).
#pragma once

#include <string>

namespace nimbra {

// $XDG_DATA_HOME when it is set to an absolute path, else $HOME/.local/share.
std::string XdgDataHome();

}  // namespace nimbra
