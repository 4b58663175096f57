// The archive's menu items and their part in the window's loads.
#include "ui/window/archive_menu.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <algorithm>

#include "archive/archive_load.h"
#include "archive/passes.h"
#include "ui/window/archive_dialog.h"
#include "ui/window/live_view.h"
#include "ui/window/look.h"
#include "ui/window/open_commands.h"

namespace nimbra::ui {
namespace {

// Turns a dialog end into milliseconds since the epoch; an empty end stays empty, so that side of
// the range is left open.
std::optional<std::int64_t> Millis(const std::optional<QDateTime>& t) {
    if (!t) return std::nullopt;
    return t->toMSecsSinceEpoch();
}

}  // namespace

// Every action is owned by the window. The constructor also fills open_'s three hooks:
// frameHookFor is asked once per file of a load, afterFiles runs when the load's files are read,
// and afterShown runs once the load has set its status line. All three go through this object's
// archive and merger state.
ArchiveMenu::ArchiveMenu(QMainWindow& window, QMenu* file, QAction* before, DecoderState& state,
                         const Form1Controls& controls, OpenCommands& open,
                         const WindowSeams& seams)
    : window_(window), state_(state), c_(controls), open_(open), seams_(seams) {
    openArchive_ = new QAction(QStringLiteral("Open Archive…"), &window);
    openArchive_->setObjectName(QStringLiteral("MnuOpenArchive"));
    keepFrames_ = new QAction(QStringLiteral("Keep Frames in the Archive"), &window);
    keepFrames_->setObjectName(QStringLiteral("MnuKeepFrames"));
    keepFrames_->setCheckable(true);
    // An absent setting reads as true, so frames are kept until the user unchecks the item.
    keepFrames_->setChecked(QSettings().value(QString::fromLatin1(kKeepFramesKey), true).toBool());
    mergeDuplicates_ = new QAction(QStringLiteral("Merge Duplicate Frames"), &window);
    mergeDuplicates_->setObjectName(QStringLiteral("MnuMergeDuplicates"));
    mergeDuplicates_->setCheckable(true);
    // All items go in before `before`: Open Archive, a separator, the two checkable items, then a
    // second separator.
    file->insertAction(before, openArchive_);
    file->insertSeparator(before);
    file->insertAction(before, keepFrames_);
    file->insertAction(before, mergeDuplicates_);
    file->insertSeparator(before);

    // The choice is written as soon as it changes, so the next window reads it back through the
    // same key.
    QObject::connect(keepFrames_, &QAction::toggled, &window, [](bool on) {
        QSettings().setValue(QString::fromLatin1(kKeepFramesKey), on);
    });
    QObject::connect(openArchive_, &QAction::triggered, &window, [this] { RunOpenArchive(); });

    // The default answer runs the dialog at the current UTC time. It can list passes only while
    // RunOpenArchive has set choosing_; a replaced chooseRange never sees choosing_.
    chooseRange = [this](const QStringList& sources) -> std::optional<ArchiveRange> {
        ArchiveRangeDialog dialog(sources, QDateTime::currentDateTimeUtc(), &window_);
        if (choosing_) {
            // When ListPasses gives no value, the dialog still opens, with an empty pass list.
            if (auto passes = ListPasses(*choosing_, {})) dialog.SetPasses(*passes);
        }
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        ArchiveRange range;
        range.fromMs = Millis(dialog.From());
        range.toMs = Millis(dialog.To());
        // Adding 999 ms makes the end cover every millisecond of the chosen second: an end of
        // 12:00:05.000 becomes 12:00:05.999.
        if (range.toMs) *range.toMs += 999;  // the whole last second
        range.spans = dialog.ChosenPasses();
        // The dialog lists passes newest first, so back() is the oldest pass and front() the
        // newest. For spans [(300,400),(100,200)] the range becomes 100..400, while spans still
        // limits the load to the two passes.
        if (!range.spans.empty()) {  // the passes chosen instead of the range
            range.fromMs = range.spans.back().first;
            range.toMs = range.spans.front().second;
        }
        // All sources ticked gives no entries, meaning every source. None ticked gives one empty
        // path.
        for (const QString& s : dialog.ChosenSources())
            range.sources.push_back(ToPath(s));
        return range;
    };
    // The tooltip is rebuilt on every slider move, so it always names the shown record.
    QObject::connect(c_.HScroll1, &QScrollBar::valueChanged, &window, [this] { ShowProvenance(); });
    open_.frameHookFor = [this](CaptureKind kind, const QString& path) {
        return HookFor(kind, path);
    };
    open_.afterFiles = [this] { return AfterFiles(); };
    // The status line is captured only once per pending job. CollectArchive later compares it with
    // the current text to tell whether the line still shows this load.
    open_.afterShown = [this] {
        if (!pending_ || pending_->shown) return;
        pending_->loadStatus = c_.Text4->text();
        pending_->shown = true;
    };
}

ArchiveMenu::~ArchiveMenu() {
    // Leaving the program: the last load's frames are committed before it ends.
    if (!pending_) return;
    // Finish comes first because CollectArchive does nothing while the feeder is not Done. With
    // the window going away, a failure can only be printed on stderr.
    pending_->feeder->Finish();
    CollectArchive(SayFailure::OnStderr);
}

// Blocks until the last load's archive work has ended, then reports it in a message, since the
// status line now belongs to the next command. Does nothing when no work is pending.
void ArchiveMenu::WaitForArchive() {
    if (!pending_) return;
    if (!pending_->feeder->Done()) {
        const QString before = c_.Text4->text();
        c_.Text4->setText(QStringLiteral("Adding the last load's frames to the archive…"));
        // The event loop does not run while Finish blocks, so the text is painted now or it would
        // never be seen.
        c_.Text4->repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        pending_->feeder->Finish();
        QApplication::restoreOverrideCursor();
        c_.Text4->setText(before);
    }
    CollectArchive(SayFailure::InMessage);
}

// Acts only once the feeder is Done; calling it earlier, for example from the queued callback
// racing a wait, is a no-op. Finish is called again here only to read the outcome.
void ArchiveMenu::CollectArchive(SayFailure say) {
    if (!pending_ || !pending_->feeder->Done()) return;
    const bool ok = pending_->feeder->Finish();
    // Moving the job out clears pending_ on every path below, so ArchiveBusy() turns false and the
    // job is freed on return.
    const std::unique_ptr<PendingArchive> p = std::move(pending_);
    const ArchiveFeeder& r = *p->feeder;
    const QString outcome = ok ? QStringLiteral("New frames: %1, Known frames: %2")
                                     .arg(r.NewFrames())
                                     .arg(r.KnownFrames())
                               : ToQ(r.Error());
    // The status line says it while it still shows the load; a failure found once it has moved
    // on (the next command waited for the archive) is said in a message.
    if (say == SayFailure::InStatusLine && p->shown && c_.Text4->text() == p->loadStatus) {
        // The outcome is appended to the load's own text, for example "pass.csv; New frames: 10,
        // Known frames: 2". An empty load status shows the outcome alone.
        c_.Text4->setText(p->loadStatus.isEmpty() ? outcome
                                                  : p->loadStatus + QStringLiteral("; ") + outcome);
        return;
    }
    // Success outside the status line is not reported anywhere.
    if (ok) return;
    if (say == SayFailure::OnStderr) {
        qWarning("%s", qPrintable(outcome));
    } else if (seams_.showMessage) {
        seams_.showMessage(QStringLiteral("NIMBRA Telemetry Decoder"),
                           outcome + QStringLiteral(" Some frames of the last load are not in "
                                                    "the archive."));
    }
}

// The commit timer belongs to the window and starts only when a session's first frame opens the
// archive. Each earlier onFrame or onActiveChanged handler is kept and runs before this object's.
void ArchiveMenu::FollowLive(LiveView& live) {
    live_ = &live;
    liveCommit_ = new QTimer(&window_);
    liveCommit_->setInterval(static_cast<int>(LiveArchive::kCommitMillis));
    QObject::connect(liveCommit_, &QTimer::timeout, &window_, [this] { LiveTick(); });
    live.onFrame = [this, before = std::move(live.onFrame)](const KissFrame& frame) {
        if (before) before(frame);
        LiveFrame(frame);
    };
    live.onActiveChanged = [this, before = std::move(live.onActiveChanged)](bool active) {
        if (before) before(active);
        if (!active) LiveEnded();
    };
}

// Once a failure has been said, the rest of the session is skipped. The first frame of a session
// waits for any load's archive work, opens the writable archive and starts the timer. Each new
// LiveArchive names the server as the frames' source.
void ArchiveMenu::LiveFrame(const KissFrame& frame) {
    if (!keepFrames_->isChecked() || liveFailureSaid_) return;
    if (!liveArchive_) {
        WaitForArchive();
        QString problem;
        Archive* archive = Opened(problem);
        if (!archive) {
            liveFailureSaid_ = true;  // Opened() has said why; the session goes on without it
            return;
        }
        liveArchive_ = std::make_unique<LiveArchive>(*archive, ToPath(live_->Server()));
        liveCommit_->start();
    }
    // When Add returns false, a commit runs now instead of waiting for the timer; a failing commit
    // is then said once.
    if (!liveArchive_->Add(frame)) LiveTick();
}

// liveArchive_ is kept after a failure so its Error() can still be read. Only liveFailureSaid_
// stops further frames and ticks until the session ends.
void ArchiveMenu::LiveTick() {
    if (!liveArchive_ || liveFailureSaid_) return;
    if (liveArchive_->Tick()) return;
    liveFailureSaid_ = true;
    liveCommit_->stop();
    if (seams_.showMessage)
        seams_.showMessage(QStringLiteral("NIMBRA Telemetry Decoder"),
                           ToQ(liveArchive_->Error()) +
                               QStringLiteral(" The live session goes on without the archive."));
}

void ArchiveMenu::LiveEnded() {
    // The final Tick commits what the session added since the last timer tick.
    LiveTick();  // the last frames
    if (liveCommit_) liveCommit_->stop();
    liveArchive_.reset();
    // Clearing the flag lets the next session try the archive again, even after this one failed.
    liveFailureSaid_ = false;
}

// An empty or absent setting falls back to DefaultArchivePath().
std::string ArchiveMenu::ArchivePath() {
    const QString set = QSettings().value(QString::fromLatin1(kArchivePathKey)).toString();
    return set.isEmpty() ? DefaultArchivePath() : ToPath(set);
}

// The open archive is reused only for the same path and when it is writable; otherwise it is
// released first and opened again. The path is remembered even when opening fails, so a failing
// path is retried on every call.
Archive* ArchiveMenu::Opened(QString& problem) {
    const std::string path = ArchivePath();
    if (archive_ && openedPath_ == path && !archive_->ReadOnly()) return archive_.get();
    archive_.reset();
    std::string error;
    Archive::Options options;
    options.cacheKiB = 4096;  // the window adds in the background: memory counts more than speed
    // Only the default location may have its folder created; a path the user set must already have
    // one.
    options.createFolder = path == DefaultArchivePath();  // a set path's folder must exist
    archive_ = Archive::Open(path, error, options);
    openedPath_ = path;
    if (!archive_) {
        problem = ToQ(error);
        // Said once in a message box; later loads say it in the status line only.
        if (problem != lastOpenProblem_ && seams_.showMessage)
            seams_.showMessage(QStringLiteral("NIMBRA Telemetry Decoder"),
                               problem + QStringLiteral(" Loads go on without the archive."));
        // The problem is kept after later successes too; AfterFiles shows it only while archive_
        // is empty.
        lastOpenProblem_ = problem;
    }
    return archive_.get();
}

// Called once per file of a load. The first call of a load waits for the previous load's archive
// work, opens the archive if frames are kept, and starts a fresh merger if merging. The function
// returned is empty unless merging.
std::function<bool(const ReceivedFrame&)> ArchiveMenu::HookFor(CaptureKind kind,
                                                               const QString& path) {
    const bool keep = keepFrames_->isChecked(), merge = mergeDuplicates_->isChecked();
    if (!keep && !merge) return {};
    if (!inLoad_) {
        inLoad_ = true;
        WaitForArchive();  // the archive takes one load's files at a time
        QString problem;
        loadArchive_ = keep ? Opened(problem) : nullptr;
        // A merger is created only once per load, so every file of the load feeds the same one.
        if (merge) merger_ = std::make_unique<ReceptionMerger>();
    }
    // The archive reads the file again once the load is shown.
    if (loadArchive_) loadFiles_.push_back({kind, ToPath(path)});
    // With "Keep Frames" alone, no per-frame hook is needed; the files are read again afterwards.
    if (!merger_) return {};
    return merger_->HookFor(ToPath(path));
}

// Ends the load started by HookFor. The shown load is now an ordinary one, so the range-load and
// merged state are cleared before any new work. Returns the problems joined by "; ", or an empty
// string when there are none.
QString ArchiveMenu::AfterFiles() {
    inLoad_ = false;
    rangeArchive_.reset();  // an ordinary load: its records come from its files
    rangeLoad_ = {};
    merged_.reset();
    mergedOrigins_ = {};
    ShowProvenance();
    QStringList problems;
    if (keepFrames_->isChecked() && !archive_ && !lastOpenProblem_.isEmpty())
        problems << lastOpenProblem_;
    if (loadArchive_) {
        // The load is shown meanwhile; the status line says the outcome when it comes.
        pending_ = std::make_unique<PendingArchive>();
        // The files recorded by HookFor are handed to a background feeder, and the load's list is
        // emptied for the next load.
        pending_->feeder = std::make_unique<ArchiveFeeder>(
            *loadArchive_, ArchiveFeeder::Options{.background = true});
        for (const ArchiveFeeder::File& file : loadFiles_)
            pending_->feeder->AddFile(file.kind, file.path);
        loadArchive_ = nullptr;
        loadFiles_.clear();
        // The done callback may come from the archive's thread. The queued call brings
        // CollectArchive back into the window's event loop.
        pending_->feeder->Close(beforeArchiveCommit, [this] {
            QMetaObject::invokeMethod(
                &window_, [this] { CollectArchive(SayFailure::InStatusLine); },
                Qt::QueuedConnection);
        });
    }
    if (merger_) {
        // The merged receptions are decoded into state_. Their origins are kept for the tooltip,
        // and the duplicate count is listed in List5.
        mergedOrigins_ = DecodeReceptions(state_, *merger_);
        c_.List5->addItem(QStringLiteral("Duplicates: %1").arg(merger_->Duplicates()));
        merged_ = std::move(merger_);  // kept for the records' provenance
        ShowProvenance();
        if (const QString shown = open_.ShowDecoded(); !shown.isEmpty()) problems << shown;
    }
    return problems.join(QStringLiteral("; "));
}

// Ignored while a load runs. The archive is opened again, read-only, for the range load, apart
// from archive_, which stays the one that is written to. A missing Info() leaves the source list
// empty.
void ArchiveMenu::RunOpenArchive() {
    if (open_.Loading()) return;
    WaitForArchive();  // the range includes the frames of the last load
    std::string error;
    Archive::Options readOnly;
    readOnly.readOnly = true;
    auto archive = Archive::Open(ArchivePath(), error, readOnly);
    if (!archive) {
        if (seams_.showMessage)
            seams_.showMessage(QStringLiteral("NIMBRA Telemetry Decoder"), ToQ(error));
        return;
    }
    QStringList sources;
    if (const auto info = archive->Info())
        for (const auto& s : info->sources)
            sources << FromPath(s.source);
    // Without a chooseRange the command stops here, and the read-only archive is closed on return.
    if (!chooseRange) return;
    choosing_ = archive.get();
    const std::optional<ArchiveRange> range = chooseRange(sources);
    choosing_ = nullptr;
    if (!range) return;

    // The name goes in the folder of the last capture opened, else the home folder; it is
    // known once the frames are loaded, so the load is named after it.
    const QString folder = open_.List3().isEmpty() && state_.CurrentFile.empty()
                               ? QDir::homePath()
                               : QFileInfo(FromPath(state_.CurrentFile)).absolutePath();
    // The archive is kept after the load because Provenance() reads origins from it while the load
    // is shown.
    rangeArchive_ = std::move(archive);
    // The name given here is replaced inside the callback, once ArchiveLoadName can use the loaded
    // result.
    open_.LoadDecoded(folder + QStringLiteral("/nimbra_archive"), [&]() -> QString {
        rangeLoad_ = LoadArchiveRange(state_, *rangeArchive_, *range);
        state_.CurrentFile =
            ToPath(folder + QLatin1Char('/') + ToQ(ArchiveLoadName(*range, rangeLoad_)));
        c_.Text4->setText(FromPath(state_.CurrentFile));
        if (!rangeLoad_.ok) return ToQ(rangeLoad_.error);
        // An empty string means success. A range that matched no frames is reported with
        // EmptyRangeText instead.
        return rangeLoad_.frames == 0 ? ToQ(EmptyRangeText(*range)) : QString();
    });
    ShowProvenance();
    window_.setWindowTitle(QStringLiteral("NIMBRA Telemetry Decoder - ") +
                           QFileInfo(FromPath(state_.CurrentFile)).fileName());
}

QString ArchiveMenu::Provenance() const {
    // A slider value of 0 is read as record 1.
    const std::int64_t at = std::max(c_.HScroll1->value(), 1);
    QStringList lines;
    // Each group gets a line only when its text is found. The origin comes from the range load,
    // then the merging load, then the record's own source name.
    auto line = [&](const char* caption, Group group) {
        std::string text;
        if (rangeArchive_) {
            if (const auto* origin = rangeLoad_.origins.Find(group, at))
                text = ProvenanceText(*rangeArchive_, *origin);
        } else if (merged_) {
            if (const auto* origin = mergedOrigins_.Find(group, at))
                text = ProvenanceText(*merged_, *origin);
        } else if (const TelemetryRecord* r = state_.ValidRecord(group, at)) {
            // An ordinary load or a live session: the record's own file or server.
            if (const auto source = state_.SourceNameOf(*r); !source.empty())
                text = ProvenanceText(r->TimeFrom, std::string(source));
        }
        if (!text.empty()) lines << QString::fromLatin1(caption) + QStringLiteral(": ") + ToQ(text);
    };
    line("Beacon", Group::Beacon);
    line("WOD", Group::Wod);
    // Returns an empty string when neither group has a line, which leaves the slider without a
    // tooltip.
    return lines.join(QLatin1Char('\n'));
}

void ArchiveMenu::ShowProvenance() {
    c_.HScroll1->setToolTip(Provenance());
}

}  // namespace nimbra::ui
