// The "debug" tab: the frame log in Text5 and the KISS load summaries in List5.
#pragma once

#include <QObject>
#include <cstddef>
#include <string>

#include "telemetry/decoder_state.h"
#include "ui/window/form1_layout.h"

namespace nimbra::ui {

class DebugTab : public QObject {
  public:
    explicit DebugTab(const Form1Controls& controls);

    // Appends what the frame log gained since the last call, in one call: appending line by
    // line costs seconds on large captures. Text typed into the box stays.
    void AppendNewFrameLog(const std::string& frameLog);

    // Appends lines of the window's own (such as the limits summary after a load) below the
    // frame log, which goes on after them.
    void AppendNote(const QString& lines);

    // "Beacons: n", "WOD: n", "Image: n" with this load's running totals.
    void AddLoadSummary(const DecoderState& state);
    // Updates the three summary lines added last to the running totals (a live session).
    void UpdateLastSummary(const DecoderState& state);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowNewestLine();

    const Form1Controls& c_;
    std::size_t shown_ = 0;
    bool newestLinePending_ = false;  // appended while the box was out of view
};

}  // namespace nimbra::ui
