// The main window Form1: builds the controls, runs the start-up, and connects menus and
// controls to the panel, the navigation, the open commands, the exports and the image tab.
// The charts and the screenshot plug in through the hooks and accessors below.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "limits/limit_set.h"
#include "telemetry/decoder_state.h"
#include "ui/window/form1_layout.h"
#include "ui/window/window_seams.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace nimbra::ui {

class ArchiveMenu;
class ShareMenu;
class DebugTab;
class FrameView;
class ImageTab;
class PicturesView;
class Info;
class LiveView;
class OpenCommands;
struct LoadTimings;
class ParameterPanel;
class RecordNavigator;
class Remembered;
class WindowLimits;

class Form1 : public QMainWindow {
  public:
    // `programFolder` is where conf.ini is read and screenshots go by default; empty means the
    // folder of the running program.
    explicit Form1(const QString& programFolder = QString(), QWidget* parent = nullptr);
    ~Form1() override;

    // The file dialog, the message boxes and the end of the program; tests replace them.
    WindowSeams seams;

    // Hooks for the charts and the screenshot, empty until they are set.
    std::function<void(int index)> chartStep;  // last step of every Option1_Click
    std::function<void()> check1Clicked;       // "B" ticked or cleared
    std::function<void()> command1Clicked;     // "S" clicked
    std::function<void()> limitsChanged;       // the limits were saved from the dialog
    // The records shown from now on come from capture files (true), or from the archive or a
    // live session (false): told as a load or a session starts.
    std::function<void(bool fromCaptureFiles)> recordsFrom;

    DecoderState& State() { return state_; }
    PicturesView& ImagePictures();  // the assembled pictures on the image tab
    const DecoderState& State() const { return state_; }
    const Form1Controls& Controls() const { return c_; }
    int SelectedParameter() const;
    // See RecordNavigator::RepeatingSelection.
    bool RepeatingSelection() const;
    QString ImagePath() const { return imagePath_; }
    QString CurrentFile() const;  // the capture file loaded last, empty before any load
    QLabel* Label5() const { return c_.Label5; }
    QLineEdit* Text4() const { return c_.Text4; }
    QWidget* ClientArea() const { return c_.client; }
    QGroupBox* Frame1() const { return c_.Frame1; }
    QCheckBox* Check1() const { return c_.Check1; }
    QPushButton* Command1() const { return c_.Command1; }
    QRadioButton* Option1(int index) const { return c_.Option1.at(static_cast<size_t>(index)); }
    QWidget* Chart() const { return c_.MSChart1; }
    // Puts `chart` in the chart's place and size inside Frame1; the old one is deleted.
    void ReplaceChart(QWidget* chart);
    void ShowStatus(const QString& text);

    // The window's commands, as the menus and controls run them.
    void Option1_Click(int index);
    void HScroll1_Change();
    void LoadPaths(const QStringList& paths);  // command line and drop: one load
    void WriteCsv();
    void WriteTlm();
    void ShowInfo();
    Info* InfoWindow() const { return info_; }
    ArchiveMenu* Archive() const { return archive_.get(); }
    ShareMenu* Sharing() const { return share_.get(); }
    // File, Exit and closing the window: the current picture is written once, then the
    // program ends.
    void LeaveProgram();

    const QStringList& List3() const;
    bool Loading() const;
    const LoadTimings& LastLoadTimings() const;
    LiveView& Live() { return *live_; }

    // Limits (form1_limits.cpp): the settings folder's limits file, the out-of-limits steps
    // (step +1 next, -1 previous; with Shift any parameter) and the "Limits…" dialog.
    const LimitSet& Limits() const;
    std::string LimitsPath() const;
    void StepOutOfLimits(int step, bool anyParameter);
    void EditLimits();

    // The "frame" tab (form1_frame.cpp): the shown record's bytes.
    FrameView* FrameBytesView() const { return frameView_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void ConnectControls();
    void ConnectLimits();
    void AddLimitsSummary();
    void ConnectFrameView();
    void ShowFrame();
    void ShowMessage(const QString& text);
    // "<capture file name> - NIMBRA Telemetry Decoder" once a capture is loaded.
    void ShowCaptureInTitle();
    // The img files' folder when the current one is not writable (empty: keep the current one).
    void UsePicturesFolder(const QString& folder);

    DecoderState state_;
    Form1Controls c_;
    QString imagePath_;
    std::unique_ptr<ParameterPanel> panel_;
    std::unique_ptr<RecordNavigator> navigator_;
    std::unique_ptr<DebugTab> debug_;
    std::unique_ptr<ImageTab> images_;
    std::unique_ptr<OpenCommands> open_;
    std::unique_ptr<Remembered> remembered_;
    std::unique_ptr<ArchiveMenu> archive_;
    std::unique_ptr<ShareMenu> share_;
    std::unique_ptr<WindowLimits> limits_;
    std::unique_ptr<LiveView> live_;
    FrameView* frameView_ = nullptr;  // a page of SSTab1
    Info* info_ = nullptr;
    bool leaving_ = false;
};

}  // namespace nimbra::ui
