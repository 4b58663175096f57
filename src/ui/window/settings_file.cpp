// Pointing QSettings at the one settings file, and moving the values of the stray files into it.
#include "ui/window/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "io/xdg_paths.h"
#include "ui/window/look.h"

namespace nimbra::ui {
namespace {

// QSettings places a user's INI file at <path>/<organization>/<application>.conf.
const char* const kOrganization = "nimbra";
const char* const kApplication = "nimbra-decoder";

// Where earlier versions kept settings, relative to the settings home.
const char* const kStrayFiles[] = {"NIMBRA/Telemetry Decoder.conf",
                                   "Unknown Organization/nimbra-decoder.conf"};

}  // namespace

void UseTheSettingsFile() {
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganization));
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplication));
    // On Linux the native format is INI in a ".conf" file.
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FromPath(ConfigHome()));
}

QString SettingsFilePath() {
    return FromPath(NimbraConfigDir()) + '/' + QString::fromLatin1(kApplication) +
           QStringLiteral(".conf");
}

int MoveStraySettings() {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    int moved = 0;
    for (const char* stray : kStrayFiles) {
        const QString path = FromPath(ConfigHome()) + '/' + QString::fromUtf8(stray);
        if (!QFileInfo(path).isFile()) continue;
        const QSettings old(path, QSettings::IniFormat);
        for (const QString& key : old.allKeys()) {
            if (settings.contains(key)) continue;  // the settings file's own value stays
            settings.setValue(key, old.value(key));
            ++moved;
        }
        settings.sync();
        if (settings.status() != QSettings::NoError) break;  // kept for the next start
        QFile::remove(path);
        QDir().rmdir(QFileInfo(path).absolutePath());  // only when nothing else is in it
    }
    return moved;
}

}  // namespace nimbra::ui
