// The window's archive: File → "Open Archive…", the checkable "Keep Frames in the Archive" (on
// by default, remembered) and "Merge Duplicate Frames" (off by default), and their part in
// every load and live session. The archive itself is the core's; this is the view and its wiring.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "archive/archive.h"
#include "archive/archive_feeder.h"
#include "archive/archive_load.h"
#include "archive/live_archive.h"
#include "archive/reception_merger.h"
#include "telemetry/decoder_state.h"
#include "ui/window/form1_layout.h"
#include "ui/window/window_seams.h"

class QAction;
class QMainWindow;
class QMenu;
class QTimer;

namespace nimbra::ui {

class LiveView;
class OpenCommands;

inline const char* const kKeepFramesKey = "archive/keepFrames";
inline const char* const kArchivePathKey = "archive/path";

class ArchiveMenu {
  public:
    // Adds the items to `file` before `before` and takes part in `open`'s loads.
    ArchiveMenu(QMainWindow& window, QMenu* file, QAction* before, DecoderState& state,
                const Form1Controls& controls, OpenCommands& open, const WindowSeams& seams);
    ~ArchiveMenu();

    QAction* OpenArchive() const { return openArchive_; }
    QAction* KeepFrames() const { return keepFrames_; }
    QAction* MergeDuplicates() const { return mergeDuplicates_; }

    // The range to load, as the dialog returns it; no value for Cancel. Tests replace it.
    std::function<std::optional<ArchiveRange>(const QStringList& sources)> chooseRange;

    // While "Keep Frames in the Archive" is checked, the frames of `live`'s sessions go to the
    // archive as they arrive, committed at least once a second.
    void FollowLive(LiveView& live);

    // The setting "archive/path", else $XDG_DATA_HOME/nimbra/archive.sqlite.
    static std::string ArchivePath();
    // "Open Archive…": asks for the range, then loads it as any other load.
    void RunOpenArchive();
    // Where the shown record came from (the record slider's tooltip), one line per group:
    // "Beacon: time from …; station-a.csv, station-b.csv: 2 copies" after a load from the
    // archive or a merging load, "Beacon: time from …; station-a.csv: 1 copy" otherwise.
    QString Provenance() const;

    // A load is shown as soon as it is decoded; its frames go on into the archive in the
    // background. The status line then adds "New frames: N, Known frames: M", or the archive's
    // error. The next load, "Open Archive…", a live session and closing the window first wait
    // for that work, so nothing is lost.
    bool ArchiveBusy() const { return pending_ != nullptr; }
    void WaitForArchive();
    // Runs on the archive's thread before a load's last frames are committed; tests hold it there.
    std::function<void()> beforeArchiveCommit;

  private:
    // A load's archive work that goes on after the load is shown.
    struct PendingArchive {
        std::unique_ptr<ArchiveFeeder> feeder;
        QString loadStatus;  // the status line as the load left it
        bool shown = false;  // the load has set its status line
    };
    enum class SayFailure { InStatusLine, InMessage, OnStderr };

    std::function<bool(const ReceivedFrame&)> HookFor(CaptureKind kind, const QString& path);
    QString AfterFiles();
    void CollectArchive(SayFailure say);
    void ShowProvenance();
    Archive* Opened(QString& problem);
    void LiveFrame(const KissFrame& frame);
    void LiveTick();
    void LiveEnded();

    QMainWindow& window_;
    DecoderState& state_;
    const Form1Controls& c_;
    OpenCommands& open_;
    const WindowSeams& seams_;
    QAction* openArchive_;
    QAction* keepFrames_;
    QAction* mergeDuplicates_;
    std::unique_ptr<Archive> archive_;
    std::string openedPath_;
    QString lastOpenProblem_;
    std::unique_ptr<ReceptionMerger> merger_;
    std::unique_ptr<Archive> rangeArchive_;  // the archive the shown load came from
    Archive* choosing_ = nullptr;            // the archive chooseRange picks from, while it runs
    ArchiveLoadResult rangeLoad_;
    std::unique_ptr<ReceptionMerger> merged_;  // the receptions the shown merging load decoded
    RecordOrigins mergedOrigins_;
    Archive* loadArchive_ = nullptr;  // the archive the running load's files go to, if any
    std::vector<ArchiveFeeder::File> loadFiles_;  // and those files
    bool inLoad_ = false;  // between a load's first file and its end
    std::unique_ptr<PendingArchive> pending_;
    LiveView* live_ = nullptr;
    std::unique_ptr<LiveArchive> liveArchive_;
    QTimer* liveCommit_ = nullptr;
    bool liveFailureSaid_ = false;
};

}  // namespace nimbra::ui
