// The File menu's open commands and the loads they run.
#include "ui/window/open_commands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>

#include "io/path_order.h"
#include "readers/streamed_load.h"
#include "ui/window/look.h"

namespace nimbra::ui {
namespace {

// Thrown from a reader's progress hook to leave a load the user ended by leaving the program.
struct LoadAborted {};

constexpr qint64 kEventsEveryMs = 8;      // inside the SatNOGS reader, between two event runs
constexpr qint64 kCountdownEveryMs = 50;  // between two countdowns shown in Text2
constexpr qint64 kPicturesEveryMs = 250;  // between two refreshes of the pictures while loading

class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The "<file>: no frame found" status names the kind the file was read as.
QString KindCaption(CaptureKind kind) {
    switch (kind) {
        case CaptureKind::Kiss:
            return QStringLiteral("KISS");
        case CaptureKind::Text:
            return QStringLiteral("gr-satellites text");
        case CaptureKind::Satnogs:
            return QStringLiteral("SatNOGS CSV");
    }
    return {};
}

}  // namespace

OpenCommands::OpenCommands(DecoderState& state, const Form1Controls& controls,
                           ParameterPanel& panel, RecordNavigator& navigator, DebugTab& debug,
                           ImageTab& images, const WindowSeams& seams)
    : state_(state),
      c_(controls),
      panel_(panel),
      navigator_(navigator),
      debug_(debug),
      images_(images),
      seams_(seams) {}

QString OpenCommands::Filter(CaptureKind kind) {
    switch (kind) {
        case CaptureKind::Kiss:
            return QStringLiteral("KISS Files (*.kss);;All Files (*)");
        case CaptureKind::Text:
            return QStringLiteral("Text Files (*.txt);;All Files (*)");
        case CaptureKind::Satnogs:
            return QStringLiteral("CSV Files (*.csv);;All Files (*)");
    }
    return {};
}

qsizetype OpenCommands::ChoiceLength(const QStringList& paths) {
    if (paths.size() == 1) return paths.front().size();
    qsizetype length = paths.isEmpty() ? 0 : QFileInfo(paths.front()).absolutePath().size();
    for (const QString& path : paths)
        length += 1 + QFileInfo(path).fileName().size();
    return length;
}

void OpenCommands::Run(CaptureKind kind) {
    if (loading_ || !seams_.chooseFiles) return;
    const std::optional<QStringList> chosen = seams_.chooseFiles(Filter(kind));
    if (!chosen || chosen->isEmpty()) return;
    if (ChoiceLength(*chosen) > kMaxChoiceChars) {
        if (seams_.showMessage)
            seams_.showMessage(QStringLiteral("NIMBRA Telemetry Decoder"),
                               QString::fromUtf8(kTooManyFiles));
        return;
    }
    std::vector<Item> items;
    for (const QString& path : *chosen)
        items.push_back({path, kind});
    Load(std::move(items));
}

void OpenCommands::LoadPaths(const QStringList& paths) {
    if (loading_) return;
    std::vector<Item> items;
    for (const QString& path : paths) {
        const QString full = QFileInfo(path).absoluteFilePath();
        items.push_back({full, KindFromExtension(ToPath(full))});
    }
    if (!items.empty()) Load(std::move(items));
}

void OpenCommands::Load(std::vector<Item> items) {
    loading_ = true;
    fromFiles_ = true;
    abort_ = false;
    timings_ = {};
    QElapsedTimer whole;
    whole.start();
    if (onLoadingChanged) onLoadingChanged(true);

    {  // the command line's order: both name their outputs after the same last file
        std::vector<std::string> paths;
        for (const Item& item : items)
            paths.push_back(ToPath(item.path));
        std::vector<Item> sorted;
        for (const std::size_t i : CaptureFileOrder(paths))
            sorted.push_back(std::move(items[i]));
        items = std::move(sorted);
    }
    list3_.clear();
    for (const Item& item : items)
        list3_ << item.path;

    // The SatNOGS command alone leaves the panel as it is until the first file is shown.
    const bool resetsPanel = std::any_of(items.begin(), items.end(), [](const Item& item) {
        return item.kind == CaptureKind::Kiss || item.kind == CaptureKind::Text;
    });
    if (resetsPanel) {
        panel_.InitParameterPanel();
        panel_.ClearValues();
    }
    state_.ResetCounters();

    QStringList problems;
    for (const Item& item : items) {
        if (abort_) break;
        const QString problem = LoadOne(item);
        if (!problem.isEmpty()) problems << problem;
    }
    if (afterFiles) {
        if (const QString problem = afterFiles(); !problem.isEmpty()) problems << problem;
    }
    // A load ends showing the last file's path, unless something went wrong on the way.
    if (!problems.isEmpty() && !abort_) c_.Text4->setText(problems.join(QStringLiteral("; ")));
    if (afterShown) afterShown();

    timings_.loadNs = whole.nsecsElapsed();
    loading_ = false;
    if (onLoadingChanged) onLoadingChanged(false);
}

QString OpenCommands::LoadOne(const Item& item) {
    if (!item.kind) return item.path + QStringLiteral(" is not a capture file (.kss, .txt, .csv)");

    state_.CurrentFile = ToPath(item.path);
    c_.Text4->setText(item.path);
    QCoreApplication::processEvents();
    if (abort_) return {};

    QStringList problems;
    LoadHooks hooks;
    auto signOfLife = [this] {
        QElapsedTimer events;
        events.start();
        QCoreApplication::processEvents();
        timings_.eventsNs += events.nsecsElapsed();
        ++timings_.eventRuns;
        if (abort_) throw LoadAborted{};
    };
    if (item.kind == CaptureKind::Satnogs) {
        // Letting events run costs about a microsecond even when none are pending, a large share
        // of a short line's time: they run at the first line and then every few milliseconds,
        // which answers the user as fast as running them per line. The countdown is redrawn a
        // few times a second, since repainting it per line would take most of the load's time.
        hooks.onCsvLine = [this, signOfLife, ran = QElapsedTimer(),
                           shown = QElapsedTimer()](std::int64_t line) mutable {
            ++timings_.signs;
            if (ran.isValid() && !ran.hasExpired(kEventsEveryMs)) return;
            if (!shown.isValid() || shown.hasExpired(kCountdownEveryMs)) {
                c_.Text2->setText(QString::number(line));
                shown.start();
            }
            ran.start();
            signOfLife();
        };
    } else {
        // The other readers report every few megabytes: a share of the file instead of a line.
        // The pictures list is redrawn a few times a second: per sign it took a tenth of a
        // text load.
        hooks.onProgress = [this, signOfLife, &problems, refreshed = QElapsedTimer()](
                               std::size_t done, std::size_t total) mutable {
            ++timings_.signs;
            if (total > 0) c_.Text2->setText(QStringLiteral("%1 %").arg(done * 100 / total));
            if (!refreshed.isValid() || refreshed.hasExpired(kPicturesEveryMs)) {
                if (const QString pictures = images_.Refresh(); !pictures.isEmpty())
                    problems << pictures;
                refreshed.start();
            }
            signOfLife();
        };
    }

    // Frames the archive hook holds back as copies still count as found.
    std::int64_t framesHeldBack = 0;
    if (frameHookFor) {
        hooks.onFrame = [&framesHeldBack,
                         hook = frameHookFor(*item.kind, item.path)](const ReceivedFrame& f) {
            const bool decode = !hook || hook(f);
            if (!decode) ++framesHeldBack;
            return decode;
        };
    }
    const std::int64_t framesBefore = state_.FrameCount();
    LoadResult result;
    try {
        BusyCursor busy;
        // The file is read in chunks or mapped and given back as it is read, not copied whole.
        result = StreamCaptureFile(state_, *item.kind, ToPath(item.path), hooks);
    } catch (const LoadAborted&) {
        return {};
    }

    const bool noFrame = state_.FrameCount() == framesBefore && framesHeldBack == 0;
    if (!result.ok)
        problems << item.path + QStringLiteral(" could not be read (%1)").arg(ToQ(result.error));
    else if (noFrame)
        problems << item.path + QStringLiteral(": no frame found (is it a %1 capture?)")
                                    .arg(KindCaption(*item.kind));
    if (const QString shown = ShowDecoded(); !shown.isEmpty()) problems << shown;
    if (item.kind == CaptureKind::Kiss) debug_.AddLoadSummary(state_);
    if (result.notHex.count > 0) {
        const QString name = QFileInfo(item.path).fileName();
        debug_.AddNotHex(name, result.notHex);
        // A file of no frame at all is another kind of file: "no frame found" says enough.
        if (!noFrame)
            problems << QStringLiteral("%1: %2 line(s) of hex that is not hex (see the debug tab)")
                            .arg(name)
                            .arg(result.notHex.count);
    }
    return problems.join(QStringLiteral("; "));
}

QString OpenCommands::ShowDecoded() {
    debug_.AppendNewFrameLog(state_.FrameLog);
    const QString pictures = images_.Refresh();
    navigator_.SelectAfterLoad();
    return pictures;
}

void OpenCommands::LoadDecoded(const QString& name, const std::function<QString()>& decode) {
    if (loading_) return;
    loading_ = true;
    fromFiles_ = false;
    if (onLoadingChanged) onLoadingChanged(true);
    list3_.clear();
    panel_.InitParameterPanel();
    panel_.ClearValues();
    state_.ResetCounters();
    state_.CurrentFile = ToPath(name);
    c_.Text4->setText(name);
    QStringList problems;
    {
        BusyCursor busy;
        if (const QString problem = decode(); !problem.isEmpty()) problems << problem;
    }
    if (const QString shown = ShowDecoded(); !shown.isEmpty()) problems << shown;
    debug_.AddLoadSummary(state_);
    if (!problems.isEmpty()) c_.Text4->setText(problems.join(QStringLiteral("; ")));
    loading_ = false;
    if (onLoadingChanged) onLoadingChanged(false);
}

}  // namespace nimbra::ui
