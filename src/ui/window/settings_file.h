// The window's one settings file, $XDG_CONFIG_HOME/nimbra/nimbra-decoder.conf: every QSettings()
// of the program reads and writes it, and values earlier versions left in two other files are
// moved into it once.
#pragma once

#include <QString>

namespace nimbra::ui {

// Makes a default-constructed QSettings use the settings file. Call once the application object
// exists, before the window is made; the XDG settings folder is read at this call.
void UseTheSettingsFile();

// The settings file's path: $XDG_CONFIG_HOME/nimbra/nimbra-decoder.conf.
QString SettingsFilePath();

// Moves every value of "NIMBRA/Telemetry Decoder.conf" and "Unknown Organization/
// nimbra-decoder.conf" in the settings folder (where earlier versions kept the live server and
// "Keep Frames") into the settings file, where it has no value of that name yet, and removes
// those files (and their folders when empty), so this happens once. Returns how many values
// were moved.
int MoveStraySettings();

}  // namespace nimbra::ui
