// Builds the main window's controls at their places and sizes, with their settings at start,
// and its menus. What the controls do is wired elsewhere; this file only lays them out.
#pragma once

#include <QTabWidget>
#include <array>

#include "telemetry/catalogue.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QTableView;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace nimbra::ui {

// The tab control: its pages start below the tab row, while the layout places their controls
// relative to the whole control, so the pages' origin is needed to place them.
// SSTab1's pages in order: "Beacon", "WOD Telemetry", "image", "debug".
inline constexpr int kBeaconTab = 0, kWodTab = 1;

class TabControl : public QTabWidget {
  public:
    using QTabWidget::QTabWidget;
    QPoint PageOrigin() const;
};

struct Form1Controls {
    QWidget* client = nullptr;  // the client area below the menu bar

    TabControl* SSTab1 = nullptr;
    std::array<QRadioButton*, kParameterCount> Option1{};
    std::array<QLineEdit*, kParameterCount> Text1{};
    std::array<QLabel*, kParameterCount> Label2{};
    QButtonGroup* Option1Group = nullptr;  // one group over both tabs

    QLabel* Image1 = nullptr;
    QListWidget* List2 = nullptr;
    QLabel* Label4 = nullptr;
    QTableView* Text5 = nullptr;  // the frame log, one row per line
    QListWidget* List5 = nullptr;

    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QWidget* MSChart1 = nullptr;  // a placeholder until the chart takes its place
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text2 = nullptr;
    QScrollBar* HScroll1 = nullptr;

    QAction* MnuOpenKissFile = nullptr;
    QAction* MenuFileOpen = nullptr;
    QAction* MnuOpenCSV = nullptr;
    QAction* MnuConnectKiss = nullptr;
    QAction* MnuDisconnect = nullptr;
    QAction* MenuFileExit = nullptr;
    QAction* WriteCSVFile = nullptr;
    QAction* WriteTLMFile = nullptr;
    QAction* MnuNextOutOfLimits = nullptr;
    QAction* MnuPreviousOutOfLimits = nullptr;
    QAction* MnuLimits = nullptr;
    QAction* MnuInfo = nullptr;
};

// Lays out the client area (720 x 657 pixels at first) and the menu bar of `window`.
Form1Controls BuildForm1(QMainWindow& window);

}  // namespace nimbra::ui
