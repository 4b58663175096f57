// What the window remembers between runs, read and written through QSettings.
#include "ui/window/remembered.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "ui/window/settings_file.h"

namespace nimbra::ui {
namespace {

// One key per dialog, from the filter's first extension: "dialogs/kss".
QString DialogKey(const QString& filter) {
    static const QRegularExpression extension(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch m = extension.match(filter);
    return QStringLiteral("dialogs/") + (m.hasMatch() ? m.captured(1).toLower() : "any");
}

}  // namespace

Remembered::Remembered(const QString& file)
    : settings_(std::make_unique<QSettings>(file.isEmpty() ? SettingsFilePath() : file,
                                            QSettings::IniFormat)) {}

QString Remembered::DialogFolder(const QString& filter) const {
    const QString folder = settings_->value(DialogKey(filter)).toString();
    return QFileInfo(folder).isDir() ? folder : QString();
}

void Remembered::SetDialogFolder(const QString& filter, const QString& chosenFile) {
    settings_->setValue(DialogKey(filter), QFileInfo(chosenFile).absolutePath());
    settings_->sync();
}

}  // namespace nimbra::ui
