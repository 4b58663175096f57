#include "ui/window/configuration.h"

#include <QStandardPaths>

#include "io/conf_ini.h"
#include "io/file_io.h"
#include "ui/window/look.h"

namespace nimbra::ui {

WindowSettings ReadWindowSettings(const QString& programFolder) {
    WindowSettings settings;
    const QString folder = programFolder.endsWith('/') ? programFolder : programFolder + '/';
    settings.imagePath = folder;
    settings.picturesFolder =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/NIMBRA";

    std::string bytes;
    if (!ReadWholeFile(ToPath(folder + "conf.ini"), bytes).ok) return settings;
    const ConfIni conf = ParseConfIni(bytes);
    if (conf.imagePath) settings.imagePath = FromPath(*conf.imagePath);
    if (conf.picturesPath && !conf.picturesPath->empty())
        settings.picturesFolder = FromPath(*conf.picturesPath);
    if (conf.screenshot) settings.screenshotButton = *conf.screenshot;
    return settings;
}

}  // namespace nimbra::ui
