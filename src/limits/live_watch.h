// A live session watched record by record: the few key values of each new record, for the line
// that says what came, and its values checked against the limits as it arrives: a LIMIT line
// for each value that turns amber or red, and each value that enters red told once, not again
// while it stays red. It sits in front of the session's own load sink and passes everything on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "limits/limit_scan.h"
#include "limits/limit_set.h"
#include "telemetry/load_sink.h"

namespace nimbra {

// The key values of a live line, a fixed set per group: the battery's voltage, the temperature
// and current of the power system and the radio's amplifier temperature, the values a pass is
// watched for first.
// Beacon: 12 Batt Voltage, 5 EPS Temp 1, 10 Solar Curr, 13 Radio PA Temp.
// WOD: 34 Battery Volt, 29 Battery Temp, 33 System Curr, 36 Radio PA Temp.
inline constexpr std::array<int, 4> kBeaconKeyValues = {12, 5, 10, 13};
inline constexpr std::array<int, 4> kWodKeyValues = {34, 29, 33, 36};

// A value that entered red, with the fields of its LIMIT line.
struct RedAlert {
    LimitAlert alert;
    std::string time;  // the record's time
    std::string line;  // its LIMIT line
};

class LiveWatch final : public LoadSink {
  public:
    // `state` numbers the records; `next` receives every record and the log (may be null).
    LiveWatch(const DecoderState& state, LimitSet limits, LoadSink* next);

    void Record(Group group, const TelemetryRecord& record) override;
    void Log(std::string& pending) override;

    // The newest record's key values, " Batt Voltage 8.16 V, EPS Temp 1 23 °C, …", and the
    // LIMIT lines it gave, each on a line of its own after it; then forgotten. Empty when no
    // record came since the last call.
    std::string TakeText();
    // Called with each value that enters red, as its record arrives.
    std::function<void(const RedAlert&)> onRed;

  private:
    const DecoderState& state_;
    LimitSet limits_;
    LoadSink* next_;
    std::array<Band, kParameterCount> bands_{};  // each parameter's band in its last record
    std::string text_;
};

// Runs a command for an alert without a shell: `command` is split at blanks into the program
// (looked up on PATH) and its arguments, and the alert's fields come in the environment:
// NIMBRA_ALERT_GROUP, _RECORD, _TIME, _PARAMETER, _CAPTION, _VALUE, _BAND, _SIDE, _LIMIT and
// _LINE. The command runs beside the session; Reap() collects those that ended.
class AlertCommand {
  public:
    explicit AlertCommand(std::string command) : command_(std::move(command)) {}
    ~AlertCommand();  // waits for those still running
    // False (and why in `error`) when the program could not be started.
    bool Run(const RedAlert& alert, std::string& error);
    void Reap();

  private:
    std::string command_;
    std::vector<int> running_;
};

}  // namespace nimbra
