// The window's live session: "Connect to KISS Server…" and "Disconnect", a Qt socket feeding
// the core's LiveSession, decoding in slices so the window never freezes, the panel, counters,
// log, pictures and chart following the frames, and the session's place in the status line.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "live/live_session.h"
#include "ui/window/debug_tab.h"
#include "ui/window/form1_layout.h"
#include "ui/window/image_tab.h"
#include "ui/window/navigation.h"
#include "ui/window/parameter_panel.h"
#include "ui/window/window_seams.h"

class QTcpSocket;
class QTimer;

namespace nimbra::ui {

class LiveView : public QObject {
  public:
    // `redrawChart` draws the selected parameter's chart again (at most a few times a second).
    LiveView(DecoderState& state, const Form1Controls& controls, ParameterPanel& panel,
             RecordNavigator& navigator, DebugTab& debug, ImageTab& images,
             const WindowSeams& seams, std::function<void()> redrawChart);
    ~LiveView() override;

    // The menu command: asks for the server and the folder, then starts the session.
    void Connect();
    // Starts a session: false, with the reason shown, when its recording cannot be created.
    bool Start(const LiveServerChoice& choice);
    // Ends the session (the menu command, File Exit, closing the window, another open command).
    // Bytes already received are decoded first; the recording is closed.
    void Disconnect();

    bool Active() const { return session_ && session_->Running(); }
    const LiveSession* Session() const { return session_.get(); }
    QString Status() const { return status_; }
    // The session's server, "HOST:PORT".
    QString Server() const;

    // Where host, port and folder are remembered; empty: the user's settings of the program.
    QString settingsFile;
    // Called for each decoded frame, after the state has it (archives and picture tools).
    std::function<void(const KissFrame&)> onFrame;
    // Told when a session starts (true) and ends (false).
    std::function<void(bool)> onActiveChanged;

    // Bytes decoded per slice before the window's events run again.
    static constexpr qsizetype kSliceBytes = 32 * 1024;

  private:
    LiveServerChoice Remembered() const;
    void Remember(const LiveServerChoice& choice) const;
    void ConnectToServer();
    void OnReadyRead();
    void DecodeSlice();
    void ScheduleSlice();
    void OnServerGone(const QString& text);
    void ShowViews();
    void SetStatus(const QString& text);

    DecoderState& state_;
    const Form1Controls& c_;
    ParameterPanel& panel_;
    RecordNavigator& navigator_;
    DebugTab& debug_;
    ImageTab& images_;
    const WindowSeams& seams_;
    std::function<void()> redrawChart_;

    std::unique_ptr<LiveSession> session_;
    LiveServerChoice server_;
    QTcpSocket* socket_ = nullptr;
    QTimer* retry_ = nullptr;
    QTimer* tick_ = nullptr;
    QTimer* chart_ = nullptr;
    QByteArray inbox_;
    qsizetype inboxAt_ = 0;
    bool sliceScheduled_ = false;
    bool connected_ = false;
    bool closedPending_ = false;  // the server left; its last bytes are still being decoded
    QString recordingProblem_;
    QString status_;
};

}  // namespace nimbra::ui
