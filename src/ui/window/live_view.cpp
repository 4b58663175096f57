// The window's live session: connecting, decoding in slices, status lines, reconnecting.
#include "ui/window/live_view.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTcpSocket>
#include <QTimer>

#include "live/tcp_client.h"
#include "ui/window/look.h"

namespace nimbra::ui {
namespace {

// Redraws the chart at most once per 250 ms: the single-shot timer is started only when it is not
// already running.
constexpr int kChartEveryMs = 250;

// An empty name opens the application's default settings; any other name is read as an INI file at
// that path.
std::unique_ptr<QSettings> OpenSettings(const QString& file) {
    if (file.isEmpty()) return std::make_unique<QSettings>();  // the settings file
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

}  // namespace

LiveView::LiveView(DecoderState& state, const Form1Controls& controls, ParameterPanel& panel,
                   RecordNavigator& navigator, DebugTab& debug, ImageTab& images,
                   const WindowSeams& seams, std::function<void()> redrawChart)
    : state_(state),
      c_(controls),
      panel_(panel),
      navigator_(navigator),
      debug_(debug),
      images_(images),
      seams_(seams),
      redrawChart_(std::move(redrawChart)),
      retry_(new QTimer(this)),
      tick_(new QTimer(this)),
      chart_(new QTimer(this)) {
    // A failed or lost connection is retried once after kReconnectSeconds. The timer is
    // single-shot and is restarted by OnServerGone.
    retry_->setSingleShot(true);
    retry_->setInterval(kReconnectSeconds * 1000);
    connect(retry_, &QTimer::timeout, this, [this] { ConnectToServer(); });
    tick_->setInterval(500);  // the recording reaches the disk at least once a second
    connect(tick_, &QTimer::timeout, this, [this] {
        if (session_) session_->Tick();
    });
    chart_->setSingleShot(true);
    chart_->setInterval(kChartEveryMs);
    connect(chart_, &QTimer::timeout, this, [this] {
        if (redrawChart_) redrawChart_();
    });
}

// redrawChart_ is cleared first because Disconnect calls it, and the chart may already be
// destroyed.
LiveView::~LiveView() {
    redrawChart_ = nullptr;  // the chart may be gone with the window
    Disconnect();
}

QString LiveView::Server() const {
    return ToQ(ServerAddress{ToPath(server_.host), server_.port}.Text());
}

LiveServerChoice LiveView::Remembered() const {
    const auto settings = OpenSettings(settingsFile);
    QString folder = settings->value(QStringLiteral("live/folder")).toString();
    if (folder.isEmpty())
        folder = state_.CurrentFile.empty() ? QDir::homePath()
                                            : QFileInfo(FromPath(state_.CurrentFile)).absolutePath();
    return {settings->value(QStringLiteral("live/host"), QStringLiteral("127.0.0.1")).toString(),
            settings->value(QStringLiteral("live/port"), 8100).toInt(), folder};
}

void LiveView::Remember(const LiveServerChoice& choice) const {
    const auto settings = OpenSettings(settingsFile);
    settings->setValue(QStringLiteral("live/host"), choice.host);
    settings->setValue(QStringLiteral("live/port"), choice.port);
    settings->setValue(QStringLiteral("live/folder"), choice.folder);
}

// An empty optional from the chooser means cancel. A choice is saved before Start, so it is
// remembered even when the session then fails to start.
void LiveView::Connect() {
    if (!seams_.chooseServer) return;
    const std::optional<LiveServerChoice> choice = seams_.chooseServer(Remembered());
    if (!choice) return;
    Remember(*choice);
    Start(*choice);
}

// Ends any running session first, then names the recording from the current UTC time inside the
// chosen folder.
bool LiveView::Start(const LiveServerChoice& choice) {
    Disconnect();
    server_ = choice;
    const QString path =
        QDir(choice.folder).filePath(ToQ(LiveRecordingName(UtcMillisNow())));
    auto session = std::make_unique<LiveSession>(state_);
    std::string error;
    // When the recording cannot be created, the new session is dropped and nothing else changes
    // except server_ and the status line.
    if (!session->Start(ToPath(path), error)) {
        const QString text = QStringLiteral("The live session did not start: the recording %1 "
                                            "cannot be created (%2).")
                                 .arg(path, ToQ(error));
        SetStatus(text);
        if (seams_.showMessage) seams_.showMessage(QStringLiteral("NIMBRA Telemetry Decoder"), text);
        return false;
    }
    // The records' source is the server text, so the load summary and the records name it.
    state_.BeginSource(ToPath(Server()));  // the records' source, as the archive names it
    session_ = std::move(session);
    session_->onFrame = [this](const KissFrame& frame) {
        if (onFrame) onFrame(frame);
    };
    session_->onRecordingStopped = [this](const std::string& why) {
        recordingProblem_ = ToQ(RecordingStoppedText(session_->RecordingPath(), why));
        if (seams_.showMessage)
            seams_.showMessage(QStringLiteral("NIMBRA Telemetry Decoder"), recordingProblem_);
    };
    recordingProblem_.clear();

    // As an open command starts: a fresh panel, parameter 5 selected, a new summary.
    panel_.InitParameterPanel();
    panel_.ClearValues();
    navigator_.SelectAfterLoad();
    debug_.AddLoadSummary(state_);
    tick_->start();
    if (onActiveChanged) onActiveChanged(true);
    ConnectToServer();
    return true;
}

// Each attempt gets a new socket. The old one goes through deleteLater because this may run inside
// one of its own signals.
void LiveView::ConnectToServer() {
    if (!Active()) return;
    if (socket_) socket_->deleteLater();
    socket_ = new QTcpSocket(this);
    connected_ = false;
    closedPending_ = false;
    connect(socket_, &QTcpSocket::connected, this, [this] {
        connected_ = true;
        // Keep-alive makes a server that vanishes without closing end in disconnected.
        EnableKeepAlive(static_cast<int>(socket_->socketDescriptor()));  // a vanished server ends
        SetStatus(ToQ(ConnectedText(ToPath(Server()), session_->Frames(),
                                    session_->LastArrivalMillis())));
    });
    connect(socket_, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
    QTcpSocket* socket = socket_;
    // The handlers capture their own socket and return when it is no longer socket_, so a late
    // signal from a replaced socket changes nothing. Errors before connecting count as unreachable
    // and start a retry.
    connect(socket_, &QTcpSocket::errorOccurred, this, [this, socket] {
        if (socket != socket_ || connected_) return;  // a lost connection ends in disconnected
        OnServerGone(ToQ(UnreachableText(ToPath(Server()), ToPath(socket->errorString()))));
    });
    // A close after connecting drains what came with it, then defers the close until DecodeSlice
    // has decoded the whole inbox.
    connect(socket_, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket != socket_ || !connected_) return;
        connected_ = false;
        OnReadyRead();  // whatever came with the close
        closedPending_ = true;
        ScheduleSlice();
    });
    SetStatus(ToQ(ConnectingText(ToPath(Server()))));
    socket_->connectToHost(server_.host, static_cast<quint16>(server_.port));
}

void LiveView::OnServerGone(const QString& text) {
    SetStatus(text);
    retry_->start();
}

void LiveView::OnReadyRead() {
    if (!socket_) return;
    // The inbox is emptied only once every byte has been decoded, so inboxAt_ always stays a valid
    // offset into it.
    if (inboxAt_ > 0 && inboxAt_ == inbox_.size()) {
        inbox_.clear();
        inboxAt_ = 0;
    }
    inbox_ += socket_->readAll();
    ScheduleSlice();
}

// At most one slice is queued at a time: many readyRead signals before it runs still lead to a
// single DecodeSlice.
void LiveView::ScheduleSlice() {
    if (sliceScheduled_) return;
    sliceScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        sliceScheduled_ = false;
        DecodeSlice();
    });
}

// Decodes at most kSliceBytes per turn of the event loop. An inbox holding two and a half slices
// takes three turns, with the window's events handled in between.
void LiveView::DecodeSlice() {
    if (!Active()) return;
    const qsizetype n = std::min(kSliceBytes, inbox_.size() - inboxAt_);
    if (n > 0) {
        session_->Receive(std::string_view(inbox_.constData() + inboxAt_, static_cast<size_t>(n)));
        inboxAt_ += n;
        ShowViews();
    }
    if (inboxAt_ < inbox_.size()) {
        ScheduleSlice();  // the window's events run before the next slice
        return;
    }
    inbox_.clear();
    inboxAt_ = 0;
    // The close is handled only after the last buffered byte is decoded, so no frame sent before
    // the close is lost.
    if (closedPending_) {
        closedPending_ = false;
        session_->ConnectionClosed();
        debug_.AppendNewFrameLog(state_.FrameLog);
        OnServerGone(ToQ(ClosedText(ToPath(Server()))));
    }
}

void LiveView::ShowViews() {
    debug_.AppendNewFrameLog(state_.FrameLog);
    debug_.UpdateLastSummary(state_);
    const QString pictures = images_.Refresh();
    // A picture-write problem is kept in recordingProblem_, so it is appended to every later
    // status line.
    if (!pictures.isEmpty()) recordingProblem_ = pictures;
    navigator_.FollowNewRecords();
    // Bursts of slices within 250 ms lead to one chart redraw when the timer fires.
    if (!chart_->isActive()) chart_->start();
    if (connected_)
        SetStatus(ToQ(ConnectedText(ToPath(Server()), session_->Frames(),
                                    session_->LastArrivalMillis())));
}

void LiveView::SetStatus(const QString& text) {
    status_ = recordingProblem_.isEmpty() ? text : text + QStringLiteral("; ") + recordingProblem_;
    c_.Text4->setText(status_);
}

// Does nothing without a session. socket_->disconnect(this) drops this view's handlers first, so
// abort() cannot fire the disconnected lambda.
void LiveView::Disconnect() {
    if (!session_) return;
    retry_->stop();
    tick_->stop();
    if (socket_) {
        socket_->disconnect(this);
        // Bytes the socket has buffered but not yet delivered are added to the inbox before abort
        // discards them.
        if (socket_->bytesAvailable() > 0) inbox_ += socket_->readAll();
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    connected_ = false;
    // Nothing received is lost: the rest of the inbox is decoded now.
    if (inboxAt_ < inbox_.size())
        session_->Receive(std::string_view(inbox_.constData() + inboxAt_,
                                           static_cast<size_t>(inbox_.size() - inboxAt_)));
    inbox_.clear();
    inboxAt_ = 0;
    closedPending_ = false;
    // After Stop the views are updated once more, and the chart is redrawn at once instead of
    // waiting for the timer.
    session_->Stop();
    ShowViews();
    chart_->stop();
    if (redrawChart_) redrawChart_();
    SetStatus(QStringLiteral("disconnected from %1: %2 frames recorded in %3")
                  .arg(Server())
                  .arg(session_->Frames())
                  .arg(FromPath(session_->RecordingPath())));
    // The session is released only after the final status has read its frame count and recording
    // path.
    session_.reset();
    if (onActiveChanged) onActiveChanged(false);
}

}  // namespace nimbra::ui
