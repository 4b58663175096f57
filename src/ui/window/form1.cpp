// The main window: its controls, its start-up, its menus and their commands.
#include "ui/window/form1.h"

#include <QMenu>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

#include "output/exports.h"
#include "ui/window/archive_menu.h"
#include "ui/window/share_menu.h"
#include "ui/window/chart_wiring.h"
#include "ui/window/configuration.h"
#include "ui/window/connect_dialog.h"
#include "ui/window/debug_tab.h"
#include "ui/window/fitted_text.h"
#include "ui/window/image_tab.h"
#include "ui/window/info_window.h"
#include "ui/window/live_view.h"
#include "ui/window/look.h"
#include "ui/window/navigation.h"
#include "ui/window/open_commands.h"
#include "ui/window/parameter_buttons.h"
#include "ui/window/parameter_panel.h"
#include "ui/window/pictures_view.h"
#include "ui/window/remembered.h"
#include "ui/window/satellite_picture.h"
#include "ui/window/window_growth.h"
#include "ui/window/window_limits.h"

namespace nimbra::ui {
namespace {

// Used both as the plain window title and as the title of every message box.
const char* const kCaption = "NIMBRA Telemetry Decoder";

// Only URLs naming local files count. A null payload, one without URLs, or one with only remote
// URLs gives an empty list, which refuses the drag.
QStringList LocalFiles(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

// The menu an item sits in.
QMenu* FileMenu(QAction* item) {
    // Returns the first QMenu among the objects the action is attached to, or null when it is in
    // no menu.
    for (QObject* o : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) return menu;
    return nullptr;
}

}  // namespace

// With CustomizeWindowHint, only the listed decorations are shown: title, system menu, minimise,
// maximise and close.
Form1::Form1(const QString& programFolder, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                              Qt::WindowCloseButtonHint) {
    setObjectName("Form1");
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(SatelliteIcon());
    setFont(SansFont(8));
    QPalette background = palette();
    background.setColor(QPalette::Window, kFormBackground);
    setPalette(background);
    setAcceptDrops(true);

    // The controls must exist before the helpers below take `c_`. The navigator's callback checks
    // chartStep at call time because AttachChartsAndScreenshot sets it only at the end of the
    // constructor.
    c_ = BuildForm1(*this);
    panel_ = std::make_unique<ParameterPanel>(c_);
    navigator_ = std::make_unique<RecordNavigator>(state_, c_, *panel_, [this](int index) {
        if (chartStep) chartStep(index);
    });
    debug_ = std::make_unique<DebugTab>(c_);
    state_.Sink = &debug_->LogSink();  // the log is kept as frames, not as one text
    state_.Images.NumberAfterExistingFiles();  // earlier runs' pictures stay
    images_ = std::make_unique<ImageTab>(state_.Images, state_.Pictures, c_);
    open_ =
        std::make_unique<OpenCommands>(state_, c_, *panel_, *navigator_, *debug_, *images_, seams);
    remembered_ = std::make_unique<Remembered>();
    // The archive items go into the File menu before Exit.
    archive_ = std::make_unique<ArchiveMenu>(*this, FileMenu(c_.MenuFileExit), c_.MenuFileExit,
                                             state_, c_, *open_, seams);
    {
        // Beside "Open Archive…", before the separator after it.
        QMenu* file = FileMenu(c_.MenuFileExit);
        const auto items = file->actions();
        const auto at = items.indexOf(archive_->OpenArchive());
        // When Open Archive is the menu's last entry there is no next item, and Exit is used as
        // the insertion point instead.
        QAction* next = at + 1 < items.size() ? items.at(at + 1) : c_.MenuFileExit;
        share_ = std::make_unique<ShareMenu>(*this, file, next, ArchiveMenu::ArchivePath(),
                                             [this](const QString& text) { ShowStatus(text); });
    }

    // When the live view asks for a redraw, the chart step runs for the currently selected
    // parameter, if a chart is attached.
    live_ = std::make_unique<LiveView>(state_, c_, *panel_, *navigator_, *debug_, *images_, seams,
                                       [this] { if (chartStep) chartStep(SelectedParameter()); });

    // The starting folder is remembered per filter, from the first chosen file. A cancelled dialog
    // returns an empty list, mapped to no value.
    seams.chooseFiles = [this](const QString& filter) -> std::optional<QStringList> {
        const QStringList paths = QFileDialog::getOpenFileNames(
            this, QString(), remembered_->DialogFolder(filter), filter);
        if (paths.isEmpty()) return std::nullopt;
        remembered_->SetDialogFolder(filter, paths.front());
        return paths;
    };
    seams.showMessage = [this](const QString& title, const QString& text) {
        QMessageBox::information(this, title, text);
    };
    // The dialog is modal. Any result other than Accepted, including closing it, counts as Cancel.
    seams.chooseServer = [this](const LiveServerChoice& d) -> std::optional<LiveServerChoice> {
        ConnectDialog dialog(d, this);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Choice();
    };
    seams.endProgram = [] { QCoreApplication::quit(); };
    state_.notify = [this](const std::string& message) { ShowMessage(ToQ(message)); };

    // Start-up: captions, the screenshot folder, then conf.ini.
    panel_->InitParameterPanel();
    // An empty program folder means the folder of the running executable.
    const WindowSettings settings = ReadWindowSettings(
        programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
    imagePath_ = settings.imagePath;
    c_.Command1->setVisible(settings.screenshotButton);
    // The fallback folder is created here, before anything writes there.
    if (!settings.fallbackFolder.isEmpty()) QDir().mkpath(settings.fallbackFolder);
    UsePicturesFolder(settings.imgFolder);
    state_.Pictures.SetFolder(ToPath(settings.picturesFolder));

    // The hooks set by AttachChartsAndScreenshot are read only inside these handlers, when they
    // run, so connecting the controls first is fine. KeepTextWhole stores Text2's current font as
    // its largest size, so it comes after the form's fonts are set.
    ConnectControls();
    ConnectLimits();
    ConnectFrameView();
    AttachChartsAndScreenshot(*this);
    LetWindowGrow(*this);
    KeepTextWhole(c_.Text2);
}

Form1::~Form1() = default;

// An empty folder leaves the pictures directory and the status line as they were.
void Form1::UsePicturesFolder(const QString& folder) {
    if (folder.isEmpty()) return;
    state_.Images.directory = ToPath(folder);
    ShowStatus("The current folder is not writable: pictures go to " + folder);
}

void Form1::ConnectControls() {
    ConnectParameterButtons(*c_.Option1Group, *this, [this](int id) { Option1_Click(id); });
    connect(c_.HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    // The time above the chart is the shown tab's record's; other tabs keep the last one's.
    connect(c_.SSTab1, &QTabWidget::currentChanged, this, [this](int tab) {
        // Only the beacon and WOD tabs have a record time. Switching to any other tab leaves the
        // last shown time above the chart.
        if (tab == kBeaconTab || tab == kWodTab)
            panel_->ShowTimeOf(tab == kBeaconTab ? Group::Beacon : Group::Wod);
    });
    connect(c_.Check1, &QCheckBox::toggled, this, [this] {
        if (check1Clicked) check1Clicked();
    });
    connect(c_.Command1, &QPushButton::clicked, this, [this] {
        if (command1Clicked) command1Clicked();
    });

    // An open command first ends a live session.
    auto open = [this](CaptureKind kind) {
        // A running load is left alone. Otherwise any live session is ended before the new capture
        // is opened.
        if (!open_->Loading()) live_->Disconnect();
        open_->Run(kind);
    };
    connect(c_.MnuOpenKissFile, &QAction::triggered, this, [open] { open(CaptureKind::Kiss); });
    connect(c_.MenuFileOpen, &QAction::triggered, this, [open] { open(CaptureKind::Text); });
    connect(c_.MnuOpenCSV, &QAction::triggered, this, [open] { open(CaptureKind::Satnogs); });
    connect(c_.MnuConnectKiss, &QAction::triggered, this, [this] { live_->Connect(); });
    connect(c_.MnuDisconnect, &QAction::triggered, this, [this] { live_->Disconnect(); });
    // Disconnect is enabled only during a session. A starting session also switches the time axis
    // to the archive-or-live kind.
    live_->onActiveChanged = [this](bool active) {
        c_.MnuDisconnect->setEnabled(active);
        if (active && recordsFrom) recordsFrom(false);
    };
    archive_->FollowLive(*live_);
    share_->FollowLive(*live_);
    connect(c_.MenuFileExit, &QAction::triggered, this, [this] { LeaveProgram(); });
    connect(c_.WriteCSVFile, &QAction::triggered, this, [this] { WriteCsv(); });
    connect(c_.WriteTLMFile, &QAction::triggered, this, [this] { WriteTlm(); });
    connect(c_.MnuInfo, &QAction::triggered, this, [this] { ShowInfo(); });

    // While a load lets window events run, no second load or export may start inside it.
    open_->onLoadingChanged = [this](bool loading) {
        // When loading ends, the title, the limits summary in the debug tab and the frame view all
        // catch up with the new capture.
        for (QAction* a :
             {c_.MnuOpenKissFile, c_.MenuFileOpen, c_.MnuOpenCSV, c_.MnuConnectKiss, c_.WriteCSVFile,
              c_.WriteTLMFile})
            a->setEnabled(!loading);
        archive_->OpenArchive()->setEnabled(!loading);
        if (loading && recordsFrom) recordsFrom(open_->FromFiles());
        if (!loading) {
            ShowCaptureInTitle();
            AddLimitsSummary();
            ShowFrame();
        }
    };
}

int Form1::SelectedParameter() const {
    return navigator_->SelectedParameter();
}

bool Form1::RepeatingSelection() const {
    return navigator_->RepeatingSelection();
}

QString Form1::CurrentFile() const {
    return FromPath(state_.CurrentFile);
}

// The new chart takes the placeholder's place and size. It inherits the object name, tooltip and
// accessible name only where it has none of its own. The old widget is deleted only after the new
// one is shown. Check1 is raised again because the chart, as the newest child of Frame1, would
// otherwise be drawn over it.
void Form1::ReplaceChart(QWidget* chart) {
    QWidget* old = c_.MSChart1;
    chart->setParent(c_.Frame1);
    chart->setGeometry(old->geometry());
    if (chart->objectName().isEmpty()) chart->setObjectName(old->objectName());
    if (chart->toolTip().isEmpty()) chart->setToolTip(old->toolTip());
    if (chart->accessibleName().isEmpty()) chart->setAccessibleName(old->accessibleName());
    chart->show();
    c_.MSChart1 = chart;
    delete old;
    c_.Check1->raise();
}

void Form1::ShowStatus(const QString& text) {
    c_.Text4->setText(text);
}

// A loaded capture gives "name - NIMBRA Telemetry Decoder"; with no current file, the plain
// caption is used.
void Form1::ShowCaptureInTitle() {
    const QString name = QFileInfo(CurrentFile()).fileName();
    setWindowTitle(name.isEmpty() ? QString::fromLatin1(kCaption)
                                  : name + " - " + QString::fromLatin1(kCaption));
}

void Form1::ShowMessage(const QString& text) {
    if (seams.showMessage) seams.showMessage(QString::fromLatin1(kCaption), text);
}

// The navigator moves the selection first, so ShowFrame shows the newly selected record.
void Form1::Option1_Click(int index) {
    navigator_->Option1_Click(index);
    ShowFrame();
}

void Form1::HScroll1_Change() {
    navigator_->HScroll1_Change();
    ShowFrame();
}

void Form1::LoadPaths(const QStringList& paths) {
    if (!open_->Loading()) live_->Disconnect();
    open_->LoadPaths(paths);
}

// Refused while a load runs. The status line shows the text of the write's result.
void Form1::WriteCsv() {
    if (open_->Loading()) return;
    ShowStatus(FromPath(WriteCsvFiles(state_, DecimalSeparator()).text));
}

void Form1::WriteTlm() {
    if (open_->Loading()) return;
    ShowStatus(FromPath(WriteTlmFile(state_.CurrentFile, panel_->Texts()).text));
}

// The info window is created once, owned by the main window, and brought to the front on every
// later call.
void Form1::ShowInfo() {
    if (!info_) info_ = new Info(this);
    info_->show();
    info_->raise();
    info_->activateWindow();
}

// The flag makes a second call do nothing, for example the close event arriving after Exit already
// ran. The load is aborted and the live session ended before the image tab's final step runs, and
// any failure it reports is shown before the program ends.
void Form1::LeaveProgram() {
    if (leaving_) return;
    leaving_ = true;
    open_->Abort();
    live_->Disconnect();
    const QString failed = images_->Command2_Click();
    if (!failed.isEmpty()) {
        ShowStatus(failed);
        qWarning("%s", qPrintable(failed));  // the window is about to go: say it on stderr too
    }
    if (info_) info_->close();
    if (seams.endProgram) seams.endProgram();
}

PicturesView& Form1::ImagePictures() {
    return images_->Pictures();
}

const QStringList& Form1::List3() const {
    return open_->List3();
}

bool Form1::Loading() const {
    return open_->Loading();
}

const LoadTimings& Form1::LastLoadTimings() const {
    return open_->LastLoadTimings();
}

// The close is always accepted after LeaveProgram has run.
void Form1::closeEvent(QCloseEvent* event) {
    LeaveProgram();
    event->accept();
}

// A drop is offered only when no load is running and the payload holds at least one local file.
void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (!open_->Loading() && !LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty()) return;
    // Accepted before the load is queued, so the source program learns at once that the drop was
    // taken.
    event->acceptProposedAction();
    // Loading after the drop has finished keeps the dragging program from waiting on the load.
    QMetaObject::invokeMethod(
        this, [this, files] { LoadPaths(files); }, Qt::QueuedConnection);
}

}  // namespace nimbra::ui
