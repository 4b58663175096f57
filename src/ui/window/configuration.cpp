// The window's start-up settings, read from conf.ini and the remembered settings.
#include "ui/window/configuration.h"

#include <QStandardPaths>

#include "io/conf_ini.h"
#include "io/file_io.h"
#include "io/xdg_paths.h"
#include "ui/window/look.h"

namespace nimbra::ui {

bool FolderIsWritableQ(const QString& folder) {
    return FolderIsWritable(ToPath(folder));
}

// The program folder gets a trailing "/" because imagePath is used as a plain prefix. It is kept
// only when `writable` accepts it; otherwise the user's NIMBRA pictures folder is used. imgFolder
// is set to that same fallback only when `writable` refuses an empty QString.
WindowSettings ReadWindowSettings(const QString& programFolder, const FolderTest& writable) {
    WindowSettings settings;
    const QString folder = programFolder.endsWith('/') ? programFolder : programFolder + '/';
    const QString fallback = FromPath(NimbraPicturesDir()) + '/';
    settings.imagePath = writable(folder) ? folder : fallback;
    if (!writable(QString())) settings.imgFolder = fallback;
    settings.picturesFolder =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/NIMBRA";

    std::string bytes;
    // The program folder's conf.ini is tried before the one in the configuration folder.
    // Unreadable files are skipped and the first readable one wins, even when it sets nothing. Its
    // imagePath replaces the default whenever present, but its pictures path only when non-empty.
    for (const QString& conf : {folder + "conf.ini", FromPath(NimbraConfigDir()) + "/conf.ini"}) {
        if (!ReadWholeFile(ToPath(conf), bytes).ok) continue;
        settings.confIni = conf;
        const ConfIni parsed = ParseConfIni(bytes);
        if (parsed.imagePath) settings.imagePath = FromPath(*parsed.imagePath);
        if (parsed.picturesPath && !parsed.picturesPath->empty())
            settings.picturesFolder = FromPath(*parsed.picturesPath);
        if (parsed.screenshot) settings.screenshotButton = *parsed.screenshot;
        break;
    }
    // Naming the fallback here lets the window create that folder once, whichever of the two
    // settings ends up using it.
    if (settings.imagePath == fallback || settings.imgFolder == fallback)
        settings.fallbackFolder = fallback;
    return settings;
}

}  // namespace nimbra::ui
