// Where the programs keep their settings, data and pictures on a Linux desktop (XDG base and
// user directories).
#pragma once

#include <string>

namespace nimbra {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string ConfigHome();
// The settings folder of this program: ConfigHome()/nimbra (conf.ini, remembered settings).
std::string NimbraConfigDir();
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::string DataHome();

// $XDG_PICTURES_DIR when set, else its line in ConfigHome()/user-dirs.dirs, else
// $HOME/Pictures.
std::string XdgPicturesDir();
// XdgPicturesDir()/NIMBRA: screenshots and pictures when the usual folder is not writable.
std::string NimbraPicturesDir();

// True when `folder` (empty: the current folder) exists and files may be created in it.
bool FolderIsWritable(const std::string& folder);

}  // namespace nimbra
