// The window's limits: the settings folder's limits file, kept in one owned object, with the
// out-of-limits search behind "Next Out of Limits" / "Previous Out of Limits" and the summary
// the debug tab shows after each load.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "limits/limit_set.h"
#include "limits/limits_file.h"
#include "telemetry/decoder_state.h"

namespace nimbra::ui {

class WindowLimits {
  public:
    WindowLimits(const DecoderState& state, std::string path)
        : state_(state), path_(std::move(path)) {}

    const LimitSet& Limits() const { return limits_; }
    const std::string& Path() const { return path_; }

    // Reads the file, writing the template first when there is none. Returns the status text:
    // the first bad line and how many there were, a read failure, or empty when all is well.
    QString Load();
    // After Load(): the bad lines for a message that stays until read, the first few with
    // their reasons and how many more there were; empty when there were none.
    QString BadLinesText() const;
    // Saves `limits` atomically and takes them on; returns the status text.
    QString Save(const LimitSet& limits);

    // The position of the next (step +1) or previous (step -1) record after `from`, within
    // 1..range, where `selected` (or, with `anyParameter`, any parameter) is amber or red, and
    // the status text that names the parameter and band found, or says there is none.
    struct Step {
        std::optional<std::int64_t> position;
        QString status;
    };
    Step Find(std::int64_t from, std::int64_t range, int step, bool anyParameter,
              int selected) const;

    // The debug tab's lines for the current load: per parameter, its amber and red records
    // with the first and last time.
    QStringList SummaryLines() const;

  private:
    const DecoderState& state_;
    std::string path_;
    LimitSet limits_;
    std::vector<LimitsLineError> badLines_;
};

}  // namespace nimbra::ui
