// Start-up settings of the window: the screenshot folder, the pictures' folder and whether the
// screenshot button is shown, from the defaults and the optional conf.ini.
#pragma once

#include <QString>
#include <functional>

namespace nimbra::ui {

struct WindowSettings {
    QString imagePath;  // a plain prefix: a folder needs its final "/"
    bool screenshotButton = true;
    QString picturesFolder;  // where the assembled pictures go
    QString imgFolder;       // the img files' folder; empty: the current folder
    QString confIni;         // the conf.ini read, empty when none was
    QString fallbackFolder;  // $XDG_PICTURES_DIR/NIMBRA/ when a default uses it, to be made
};

// Whether files may be created in a folder (empty: the current folder); tests replace it.
using FolderTest = std::function<bool(const QString& folder)>;
bool FolderIsWritableQ(const QString& folder);

// conf.ini beside the program first; when there is none, $XDG_CONFIG_HOME/nimbra/conf.ini.
// Defaults: screenshots in the program's folder followed by "/", or in $XDG_PICTURES_DIR/NIMBRA/
// when that folder is not writable; img files in the current folder, or there too when it is
// not writable; assembled pictures in the user's pictures folder's NIMBRA; the button shown. A missing, empty or unreadable conf.ini keeps them without a
// report.
WindowSettings ReadWindowSettings(const QString& programFolder,
                                  const FolderTest& writable = FolderIsWritableQ);

}  // namespace nimbra::ui
