// The "debug" tab: the frame log in Text5 (a view over the logged frames, each line made when
// it is shown) and the KISS load summaries in List5.
#pragma once

#include <QObject>
#include <cstddef>
#include <string>

#include "readers/frame_log_lines.h"
#include "telemetry/decoder_state.h"
#include "ui/window/form1_layout.h"
#include "ui/window/frame_log_model.h"

namespace nimbra::ui {

class DebugTab : public QObject {
  public:
    explicit DebugTab(const Form1Controls& controls);

    // Where a load hands its frame log: the window's state sends it here as it is made.
    LoadSink& LogSink() { return lines_; }

    // Takes the rest of the load's log text (and empties it), then shows the new lines, the
    // newest from their start.
    void AppendNewFrameLog(std::string& frameLog);
    const FrameLogLines& Lines() const { return lines_; }

    // Appends lines of the window's own (such as the limits summary after a load) below the
    // frame log, which goes on after them.
    void AppendNote(const QString& lines);

    // "Beacons: n", "WOD: n", "Image: n" with this load's running totals.
    void AddLoadSummary(const DecoderState& state);
    // "Not hex in NAME: N lines", then the first few as "line 3, column 37: "G"".
    void AddNotHex(const QString& fileName, const NotHexLines& lines);
    // Updates the three summary lines added last to the running totals (a live session).
    void UpdateLastSummary(const DecoderState& state);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowNewLines();  // the rows added to the view, placed at the newest
    void ShowNewestLine();

    const Form1Controls& c_;
    FrameLogLines lines_;
    FrameLogModel model_{lines_};
    bool newestLinePending_ = false;  // appended while the box was out of view
};

}  // namespace nimbra::ui
