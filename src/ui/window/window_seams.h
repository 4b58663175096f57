// What the window asks of the person or the desktop, as replaceable functions: tests answer
// the file dialog and the message boxes, and end the program, without a person.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "limits/limit_set.h"

namespace nimbra::ui {

// A KISS server to receive from and the folder of the session's recording.
struct LiveServerChoice {
    QString host;
    int port = 0;
    QString folder;
};

struct WindowSeams {
    // The open-file dialog with multiple selection: the chosen paths, or no value for Cancel.
    // `filter` is in Qt's form ("KISS Files (*.kss);;All Files (*)").
    std::function<std::optional<QStringList>(const QString& filter)> chooseFiles;
    // A message box with an OK button.
    std::function<void(const QString& title, const QString& text)> showMessage;
    // The "Limits…" dialog: the limits to save, or no value for Cancel.
    std::function<std::optional<LimitSet>(const LimitSet& current)> editLimits;
    // The "Connect to KISS Server…" dialog, opened with `defaults`; no value for Cancel.
    std::function<std::optional<LiveServerChoice>(const LiveServerChoice& defaults)> chooseServer;
    // Ends the program once the window has done its part of leaving.
    std::function<void()> endProgram;
};

}  // namespace nimbra::ui
