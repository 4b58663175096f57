// What the window remembers between runs, in $XDG_CONFIG_HOME/nimbra/nimbra-decoder.conf beside
// the user's conf.ini: the open dialogs' last folders, and room for other commands' choices.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace nimbra::ui {

class Remembered {
  public:
    // `file` empty: $XDG_CONFIG_HOME/nimbra/nimbra-decoder.conf.
    explicit Remembered(const QString& file = QString());

    // The last folder of the open dialog with this file filter, empty when none yet.
    QString DialogFolder(const QString& filter) const;
    // Remembers the folder of one of the files chosen.
    void SetDialogFolder(const QString& filter, const QString& chosenFile);

    QSettings& Settings() { return *settings_; }

  private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace nimbra::ui
