// The live watch's texts and its alert command.
#include "limits/live_watch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "telemetry/decoder_state.h"
#include "telemetry/number_format.h"

// The process environment, declared here because POSIX names it without a header; Run copies its
// entries for the child.
extern char** environ;

namespace nimbra {

LiveWatch::LiveWatch(const DecoderState& state, LimitSet limits, LoadSink* next)
    : state_(state), limits_(std::move(limits)), next_(next) {}

void LiveWatch::Record(Group group, const TelemetryRecord& record) {
    // The next sink gets each record before this watch builds its text.
    if (next_) next_->Record(group, record);
    // Cleared for each record, so TakeText yields only the newest record's line and its LIMIT
    // lines.
    text_.clear();
    const auto& keys = group == Group::Beacon ? kBeaconKeyValues : kWodKeyValues;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Parameter& p = ParameterCatalogue[static_cast<std::size_t>(keys[i])];
        text_ += i == 0 ? " " : ", ";
        text_ += p.caption;
        text_ += ' ';
        AppendNumber(text_, record.Value[static_cast<std::size_t>(keys[i])]);
        if (!p.unit.empty()) {
            text_ += ' ';
            text_ += p.unit;
        }
    }
    // With no limits, bands_ is never updated and no LIMIT lines or red alerts come.
    if (limits_.Empty()) return;
    // The decoders count a record before they hand it on.
    const std::int64_t number = state_.Count(group);
    const int first = group == Group::Beacon ? kFirstBeaconParameter : kFirstWodParameter;
    const int last = group == Group::Beacon ? kLastBeaconParameter : kLastWodParameter;
    for (int p = first; p <= last; ++p) {
        const double value = record.Value[static_cast<std::size_t>(p)];
        const BandResult band = limits_.Classify(p, value);
        // The band from this parameter's previous record; bands_ is value-initialised, so it
        // starts at Band's first enumerator.
        Band& before = bands_[static_cast<std::size_t>(p)];
        // A LIMIT line comes only on a change to a band outside the limits: amber to red or red to
        // amber gives one, red to red gives none, and a value that went back inside and comes out
        // again is reported again.
        const bool turned = band.Outside() && band.band != before;
        const bool enteredRed = band.band == Band::Red && before != Band::Red;
        before = band.band;
        if (!turned) continue;
        const LimitAlert alert{group, number, &record.Time, p, value, band};
        const std::string line = AlertLine(alert);
        text_ += '\n';
        text_ += line;
        // Only the step into red calls onRed, with the record time as text alongside the alert.
        if (enteredRed && onRed) onRed({alert, record.Time.Str(), line});
    }
}

void LiveWatch::Log(std::string& pending) {
    if (next_) next_->Log(pending);
    // The log is emptied after the next sink had it, and dropped when there is none.
    pending.clear();
}

std::string LiveWatch::TakeText() {
    std::string text;
    // The swap leaves text_ empty, so a second call with no new record gives an empty string.
    text.swap(text_);
    return text;
}

AlertCommand::~AlertCommand() {
    // Blocks until each command not yet reaped has ended.
    for (const int pid : running_)
        waitpid(pid, nullptr, 0);
}

void AlertCommand::Reap() {
    // waitpid with WNOHANG gives 0 while a child still runs; an ended child (its pid) or an error
    // (-1) removes the entry.
    std::erase_if(running_, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool AlertCommand::Run(const RedAlert& red, std::string& error) {
    Reap();
    std::vector<std::string> words;
    // Splits at whitespace with no quoting, so no argument can contain a blank.
    std::istringstream split(command_);
    for (std::string word; split >> word;)
        words.push_back(word);
    if (words.empty()) {
        error = "the alert command is empty";
        return false;
    }
    const LimitAlert& a = red.alert;
    std::string value, limit;
    AppendNumber(value, a.value);
    AppendNumber(limit, a.band.limit);
    std::vector<std::string> env = {
        std::string("NIMBRA_ALERT_GROUP=") + (a.group == Group::Wod ? "wod" : "beacon"),
        "NIMBRA_ALERT_RECORD=" + std::to_string(a.record),
        "NIMBRA_ALERT_TIME=" + red.time,
        "NIMBRA_ALERT_PARAMETER=" + std::to_string(a.parameter),
        "NIMBRA_ALERT_CAPTION=" +
            std::string(ParameterCatalogue[static_cast<std::size_t>(a.parameter)].caption),
        "NIMBRA_ALERT_VALUE=" + value,
        std::string("NIMBRA_ALERT_BAND=") + BandName(a.band.band),
        std::string("NIMBRA_ALERT_SIDE=") + SideName(a.band.side),
        "NIMBRA_ALERT_LIMIT=" + limit,
        "NIMBRA_ALERT_LINE=" + red.line};
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "NIMBRA_ALERT_", 13) != 0) envp.push_back(*e);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno,
    // hence strerror(rc); envp and argv point into locals that live until it returns.
    const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
    if (rc != 0) {
        error = words[0] + ": " + std::strerror(rc);
        return false;
    }
    // Kept so Reap and the destructor can collect the child.
    running_.push_back(pid);
    return true;
}

}  // namespace nimbra
