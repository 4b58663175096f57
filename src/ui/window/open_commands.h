// The three open commands of the File menu and the loads they run: the files are read in
// ascending order of their paths, and after each one parameter 5 is selected and the record at
// the current position shown. Files given on the command line or dropped on the window load
// the same way, each with the reader of its extension.
#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "readers/capture_readers.h"
#include "ui/window/debug_tab.h"
#include "ui/window/form1_layout.h"
#include "ui/window/image_tab.h"
#include "ui/window/navigation.h"
#include "ui/window/parameter_panel.h"
#include "ui/window/window_seams.h"

namespace nimbra::ui {

inline constexpr int kMaxChoiceChars = 2048;
inline const char* const kTooManyFiles = "Es wurden zu viele Dateien ausgewählt!";

// Where the last load's time went: the whole load against the window events the readers let
// run on the way. The window benchmark reports the share.
struct LoadTimings {
    std::int64_t loadNs = 0;     // first file read to last file shown
    std::int64_t eventsNs = 0;   // inside the readers' signs of life, letting events run
    std::int64_t eventRuns = 0;  // how often events ran there
    std::int64_t signs = 0;      // how often a reader gave a sign of life
};

class OpenCommands {
  public:
    OpenCommands(DecoderState& state, const Form1Controls& controls, ParameterPanel& panel,
                 RecordNavigator& navigator, DebugTab& debug, ImageTab& images,
                 const WindowSeams& seams);

    // "Open Kiss File", "Open Textfile (gr-satellites)", "Open SatNOGS CSV". Cancel leaves
    // everything as it was.
    void Run(CaptureKind kind);
    // One load of the given files, each read by the reader of its extension.
    void LoadPaths(const QStringList& paths);

    bool Loading() const { return loading_; }
    // Whether the running (or last) load reads capture files, not frames from elsewhere.
    bool FromFiles() const { return fromFiles_; }
    // Stops a running load at its next sign of life; used when the program is left.
    void Abort() { abort_ = true; }
    // The paths of the last load, in the order they were read.
    const QStringList& List3() const { return list3_; }
    const LoadTimings& LastLoadTimings() const { return timings_; }

    // Told when a load starts (true) and ends (false), so the window can lock its commands.
    std::function<void(bool)> onLoadingChanged;

    // The archive's part of a load: a frame hook per capture file, and a step after the files
    // that returns a problem for the status line (empty when none).
    std::function<std::function<bool(const ReceivedFrame&)>(CaptureKind kind, const QString& path)>
        frameHookFor;
    std::function<QString()> afterFiles;
    // Told at the end of a load from files, once the status line shows how it went.
    std::function<void()> afterShown;
    // A load whose frames come from elsewhere (a range of the archive): the counters restart,
    // `name` becomes the current file, `decode` runs the frames through the decoders and returns
    // a problem or nothing, then the load is shown as any other.
    void LoadDecoded(const QString& name, const std::function<QString()>& decode);
    // Shows what the decoders added: the frame log, the pictures, the record at the position.
    QString ShowDecoded();

    static QString Filter(CaptureKind kind);
    // The length of the text the platform's dialog returns for this choice: the full path for
    // one file; for several, the folder and each name, NUL-separated.
    static qsizetype ChoiceLength(const QStringList& paths);

  private:
    struct Item {
        QString path;
        std::optional<CaptureKind> kind;
    };
    void Load(std::vector<Item> items);
    QString LoadOne(const Item& item);

    DecoderState& state_;
    const Form1Controls& c_;
    ParameterPanel& panel_;
    RecordNavigator& navigator_;
    DebugTab& debug_;
    ImageTab& images_;
    const WindowSeams& seams_;
    QStringList list3_;
    bool loading_ = false;
    bool fromFiles_ = true;
    bool abort_ = false;
    LoadTimings timings_;
};

}  // namespace nimbra::ui
