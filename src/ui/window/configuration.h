// Start-up settings of the window: the screenshot folder and whether the screenshot button is
// shown, from the defaults and the optional conf.ini beside the program.
#pragma once

#include <QString>

namespace nimbra::ui {

struct WindowSettings {
    QString imagePath;  // a plain prefix: a folder needs its final "/"
    bool screenshotButton = true;
    QString picturesFolder;  // where the assembled pictures go
};

// Defaults: the program's folder followed by "/", the button shown. A missing, empty or
// unreadable conf.ini keeps them without a report.
WindowSettings ReadWindowSettings(const QString& programFolder);

}  // namespace nimbra::ui
