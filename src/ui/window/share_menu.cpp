// The window's sharing items and the outbox's background sending.
#include "ui/window/share_menu.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "archive/archive.h"
#include "archive/live_archive.h"
#include "live/live_session.h"
#include "share/frames_export.h"
#include "share/satnogs_fetch.h"
#include "ui/window/live_view.h"

namespace nimbra::ui {
namespace {

// Converts as UTF-8 through fromStdString.
QString ToQ(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// The three actions go into the File menu ahead of `before`. Their connections use the window as
// context, so they end when the window goes. The choose hooks are members and can be replaced,
// which lets the commands run without modal dialogs.
ShareMenu::ShareMenu(QMainWindow& window, QMenu* file, QAction* before, std::string archivePath,
                     std::function<void(const QString&)> showStatus)
    : window_(window), path_(std::move(archivePath)), showStatus_(std::move(showStatus)) {
    share_ = new QAction("Share Frames…", &window);
    fetch_ = new QAction("Fetch from SatNOGS DB…", &window);
    export_ = new QAction("Export Frames…", &window);
    share_->setObjectName("MnuShareFrames");
    fetch_->setObjectName("MnuFetchSatnogs");
    export_->setObjectName("MnuExportFrames");
    file->insertAction(before, share_);
    file->insertAction(before, fetch_);
    file->insertAction(before, export_);
    QObject::connect(share_, &QAction::triggered, &window, [this] { RunShareDialog(); });
    QObject::connect(fetch_, &QAction::triggered, &window, [this] { RunFetch(); });
    QObject::connect(export_, &QAction::triggered, &window, [this] { RunExport(); });

    // A cancelled dialog gives nullopt, and RunShareDialog then changes nothing.
    chooseSharing = [this](const ShareSettings& s) -> std::optional<ShareSettings> {
        ShareDialog dialog(s, &window_);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Choice();
    };
    chooseFetch = [this](const FetchChoice& c) -> std::optional<FetchChoice> {
        bool ok = false;
        const QString norad = QInputDialog::getText(
            &window_, "Fetch from SatNOGS DB", "NORAD number of the satellite:", QLineEdit::Normal,
            c.norad, &ok);
        // An empty NORAD number counts as a cancel. The token file is passed on unchanged from the
        // settings.
        if (!ok || norad.trimmed().isEmpty()) return std::nullopt;
        return FetchChoice{norad.trimmed(), c.tokenFile};
    };
    chooseExportFile = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(
            &window_, "Export Frames", QString(), "KISS Files (*.kss);;SatNOGS CSV (*.csv)");
        if (path.isEmpty()) return std::nullopt;
        return path;
    };
    // Ticks every 2 s; it runs only while Restart has a service going.
    timer_ = new QTimer(&window);
    timer_->setInterval(2000);
    QObject::connect(timer_, &QTimer::timeout, &window, [this] { Tick(); });
    // An outbox left by an earlier run resumes at once; a new archive is made only when the
    // person asks for sharing.
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) Restart();
}

// The cancel flag ends the fetch thread between pages, and the join waits for it, because the
// thread uses path_ and fetchCancel_. The service is stopped after that.
ShareMenu::~ShareMenu() {
    fetchCancel_ = true;
    WaitForFetch();
    if (service_) service_->Stop();  // a frame in flight is sent again next time
}

void ShareMenu::WaitForFetch() {
    if (fetchThread_.joinable()) fetchThread_.join();
}

// Any running service is stopped and rebuilt from the outbox's enabled targets. The outbox is
// opened once and then kept. moved_ = -1 makes the next Tick read the outbox. With no enabled
// target there is no service and no timer.
void ShareMenu::Restart() {
    if (service_) service_->Stop();
    service_.reset();
    enabled_.clear();
    moved_ = -1;
    if (!outbox_) {
        std::string error;
        outbox_ = share::Outbox::Open(path_, error);
        if (!outbox_) return;  // no archive, no sharing: said when the person asks for it
    }
    for (const auto& t : outbox_->Targets())
        if (t.enabled) enabled_.push_back(t.id);
    if (enabled_.empty()) {
        timer_->stop();
        return;
    }
    share::ShareOptions options;
    options.userAgent = std::string("nimbra/") + share::ProgramVersion();
    service_ = std::make_unique<share::ShareService>(path_, options);
    service_->Start();
    timer_->start();
}

// Only enabled targets, joined by "; ", for example "u: shared 3, waiting 1, rejected 0; v: shared
// 0, waiting 4, rejected 0". Without an outbox the text is empty.
QString ShareMenu::StatusText() {
    if (!outbox_) return {};
    QString text;
    for (const auto& t : outbox_->Targets()) {
        if (!t.enabled) continue;
        if (!text.isEmpty()) text += "; ";
        text += ToQ(t.url) + ": shared " + QString::number(t.sent) + ", waiting " +
                QString::number(t.waiting) + ", rejected " + QString::number(t.rejected);
    }
    return text;
}

void ShareMenu::Tick() {
    // The outbox is read only after something was sent, rejected or queued, so that waiting
    // frames cost nothing while nothing moves; only a change is shown, so that a quiet outbox
    // leaves the status line to the others.
    if (!service_) return;
    // For example, sent 5 + rejected 1 + queued 2 = 8. A later tick that again finds 8 returns at
    // once, unless nothing has been shown yet.
    const std::int64_t moved = service_->Sent() + service_->Rejected() + queued_;
    if (moved == moved_ && !lastStatus_.isEmpty()) return;
    moved_ = moved;
    const QString text = StatusText();
    if (text == lastStatus_) return;
    lastStatus_ = text;
    if (!text.isEmpty()) showStatus_(text);
}

// Station and NORAD come from the settings. Every target is listed, enabled or not, with its
// counts as its status.
ShareSettings ShareMenu::Current() {
    QSettings settings;
    ShareSettings s;
    s.station = settings.value(kShareStationKey).toString();
    s.norad = settings.value(kShareNoradKey).toString();
    if (outbox_)
        for (const auto& t : outbox_->Targets())
            s.targets.push_back({ToQ(t.url), t.enabled,
                                 "shared " + QString::number(t.sent) + ", waiting " +
                                     QString::number(t.waiting) + ", rejected " +
                                     QString::number(t.rejected)});
    return s;
}

// The first use opens the outbox through Restart; if that fails, the person is told the path.
void ShareMenu::RunShareDialog() {
    if (!outbox_) {
        Restart();
        if (!outbox_) {
            showStatus_("Sharing needs the archive, which cannot be opened: " + ToQ(path_));
            return;
        }
    }
    const auto choice = chooseSharing(Current());
    if (!choice) return;
    // An empty station is accepted and saved. A station that does not parse saves nothing at all,
    // not even the targets.
    if (!choice->station.isEmpty() &&
        !station::ParseStation(choice->station.toStdString()).station) {
        showStatus_("Not a station: " + choice->station + " (CALL-LOCATOR, e.g. DL1ABC-JN49fr)");
        return;
    }
    QSettings settings;
    settings.setValue(kShareStationKey, choice->station);
    settings.setValue(kShareNoradKey, choice->norad);
    for (const auto& t : choice->targets)
        outbox_->SetEnabled(outbox_->Target(t.url.toStdString()), t.enabled);
    // The service and the enabled list follow the new choices. Clearing lastStatus_ makes the
    // following Tick show the status even if its text is unchanged.
    Restart();
    lastStatus_.clear();
    Tick();
}

void ShareMenu::FollowLive(LiveView& live) {
    // Wraps the live view's existing handler and calls it first, so sharing adds to what the view
    // already did with each frame.
    live.onFrame = [this, before = std::move(live.onFrame)](const KissFrame& frame) {
        if (before) before(frame);
        if (!service_ || enabled_.empty()) return;
        // The settings are read for each frame, so a change made in the dialog applies to the next
        // frame.
        QSettings settings;
        const auto station =
            station::ParseStation(settings.value(kShareStationKey).toString().toStdString());
        bool ok = false;
        const std::int64_t norad = settings.value(kShareNoradKey).toString().toLongLong(&ok);
        if (!station.station || !ok) return;  // sharing needs both: the dialog says so
        const ReceivedFrame f = LiveReceivedFrame(frame);
        // The frame's own time when it has one, else the current UTC time.
        const std::int64_t t = f.timeMs.value_or(UtcMillisNow());
        try {
            // A failed queue is reported on the status line and is not passed on to the live view.
            outbox_->Queue(enabled_, {{station.station->Name(), norad, std::string(f.bytes), t}});
            // Counted so that Tick sees a change even before anything is sent.
            ++queued_;
            service_->Wake();
        } catch (const std::exception& e) {
            showStatus_("A frame could not be queued for sharing: " + QString(e.what()));
        }
    };
}

// A second use while a fetch runs only asks it to cancel. The token comes from the token file,
// else from SATNOGS_DB_TOKEN; with neither, the fetch does not start.
void ShareMenu::RunFetch() {
    if (Fetching()) {
        fetchCancel_ = true;  // the thread ends between pages and says so
        return;
    }
    QSettings settings;
    const auto choice = chooseFetch(
        {settings.value(kShareNoradKey).toString(), settings.value(kShareTokenFileKey).toString()});
    if (!choice) return;
    bool ok = false;
    share::FetchOptions o;
    o.norad = choice->norad.toLongLong(&ok);
    if (!ok || o.norad < 1) {
        showStatus_("Not a NORAD number: " + choice->norad);
        return;
    }
    if (!choice->tokenFile.isEmpty()) {
        std::string warning, error;
        const auto token = share::ReadTokenFile(choice->tokenFile.toStdString(), warning, error);
        if (!token) {
            showStatus_(ToQ(error));
            return;
        }
        o.token = *token;
    } else if (const char* env = std::getenv("SATNOGS_DB_TOKEN"); env && *env) {
        o.token = env;
    } else {
        showStatus_(
            "Fetching from SatNOGS DB needs your account's API token in SATNOGS_DB_TOKEN "
            "or in a token file (setting share/tokenFile)");
        return;
    }
    fetchCancel_ = false;
    o.cancel = &fetchCancel_;
    // The QPointer lets `say` skip a window that is gone. invokeMethod with a queued connection
    // runs showStatus_ on the window's thread instead of the fetch thread.
    QPointer<QMainWindow> window(&window_);
    auto say = [this, window](const QString& text) {
        if (!window) return;
        QMetaObject::invokeMethod(
            window, [this, text] { showStatus_(text); }, Qt::QueuedConnection);
    };
    o.onPage = [say](const share::FetchProgress& p) {
        say("Fetch from SatNOGS DB: page " + QString::number(p.pages) + ", " +
            QString::number(p.frames) + " frames, " + QString::number(p.newFrames) + " new");
    };
    o.onWait = [say](double seconds) {
        say("Fetch from SatNOGS DB: rate limited, waiting " + QString::number(seconds) + " s");
    };
    // The same action now cancels; the final queued call restores its text.
    fetch_->setText("Cancel Fetch from SatNOGS DB");
    // The thread opens its own archive and outbox from path_ rather than using outbox_.
    fetchThread_ = std::thread([this, o, say, window] {
        std::string error;
        auto archive = Archive::Open(path_, error);
        std::unique_ptr<share::Outbox> outbox =
            archive ? share::Outbox::Open(path_, error) : nullptr;
        QString text;
        if (!archive || !outbox) {
            text = ToQ(error);
        } else {
            share::HttpClient http(share::HttpTimeouts{},
                                   std::string("nimbra/") + share::ProgramVersion());
            const auto result = share::FetchSatnogs(*archive, *outbox, http, o);
            const auto& p = result.progress;
            // On failure, the frames fetched before the error stay in the archive, and the message
            // gives their count.
            text = result.ok ? "Fetched from SatNOGS DB: " + QString::number(p.pages) + " pages, " +
                                   QString::number(p.frames) + " frames, " +
                                   QString::number(p.newFrames) + " new"
                             : "Fetch from SatNOGS DB: " + ToQ(result.error) + " (" +
                                   QString::number(p.newFrames) + " new frames kept)";
        }
        if (!window) return;
        QMetaObject::invokeMethod(
            window,
            [this, text] {
                // The thread posts this call as its last step, so the join waits only for it to
                // return.
                WaitForFetch();
                fetch_->setText("Fetch from SatNOGS DB…");
                showStatus_(text);
            },
            Qt::QueuedConnection);
    });
}

// The archive is opened read-only. A path ending in ".csv" in any case, such as "a.CSV", gives
// SatNOGS CSV; any other path gives KISS.
void ShareMenu::RunExport() {
    const auto path = chooseExportFile();
    if (!path) return;
    std::string error;
    Archive::Options open;
    open.readOnly = true;
    auto archive = Archive::Open(path_, error, open);
    if (!archive) {
        showStatus_(ToQ(error));
        return;
    }
    const auto format = path->endsWith(".csv", Qt::CaseInsensitive) ? share::ExportFormat::Satnogs
                                                                    : share::ExportFormat::Kiss;
    const auto result =
        share::ExportFrames(*archive, ArchiveRange{}, std::nullopt, format, path->toStdString());
    showStatus_(result.ok
                    ? *path + " has been written: " + QString::number(result.frames) + " frames"
                    : ToQ(result.error));
}

}  // namespace nimbra::ui
