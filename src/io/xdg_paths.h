// Where a Linux desktop keeps a user's settings and pictures (XDG base and user directories).
#pragma once

#include <string>

namespace nimbra {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string XdgConfigHome();
// $XDG_PICTURES_DIR when set, else its line in $XDG_CONFIG_HOME/user-dirs.dirs, else
// $HOME/Pictures.
std::string XdgPicturesDir();

// $XDG_CONFIG_HOME/nimbra: conf.ini and the remembered settings.
std::string NimbraConfigDir();
// $XDG_PICTURES_DIR/NIMBRA: screenshots and pictures when the usual folder is not writable.
std::string NimbraPicturesDir();

// True when `folder` (empty: the current folder) exists and files may be created in it.
bool FolderIsWritable(const std::string& folder);

}  // namespace nimbra
