#include "ui/window/configuration.h"

#include "io/conf_ini.h"
#include "io/file_io.h"
#include "io/xdg_paths.h"
#include "ui/window/look.h"

namespace nimbra::ui {

bool FolderIsWritableQ(const QString& folder) {
    return FolderIsWritable(ToPath(folder));
}

WindowSettings ReadWindowSettings(const QString& programFolder, const FolderTest& writable) {
    WindowSettings settings;
    const QString folder = programFolder.endsWith('/') ? programFolder : programFolder + '/';
    const QString fallback = FromPath(NimbraPicturesDir()) + '/';
    settings.imagePath = writable(folder) ? folder : fallback;
    if (!writable(QString())) settings.picturesFolder = fallback;

    std::string bytes;
    for (const QString& conf : {folder + "conf.ini", FromPath(NimbraConfigDir()) + "/conf.ini"}) {
        if (!ReadWholeFile(ToPath(conf), bytes).ok) continue;
        settings.confIni = conf;
        const ConfIni parsed = ParseConfIni(bytes);
        if (parsed.imagePath) settings.imagePath = FromPath(*parsed.imagePath);
        if (parsed.screenshot) settings.screenshotButton = *parsed.screenshot;
        break;
    }
    if (settings.imagePath == fallback || settings.picturesFolder == fallback)
        settings.fallbackFolder = fallback;
    return settings;
}

}  // namespace nimbra::ui
