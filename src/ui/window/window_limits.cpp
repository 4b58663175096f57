// Loads and saves the window's limits file and turns the core's searches into status texts.
#include "ui/window/window_limits.h"

#include "limits/limit_scan.h"
#include "limits/limits_file.h"
#include "telemetry/number_format.h"
#include "ui/window/look.h"

namespace nimbra::ui {

QString WindowLimits::Load() {
    ParsedLimits parsed;
    const FileResult read = LoadOrCreateLimitsFile(path_, parsed);
    // After a failed read the limits are emptied, so later searches report that no limits are set
    // rather than using the previous file's limits.
    if (!read.ok) {
        limits_ = LimitSet{};
        return FromPath(path_) + ": " + ToQ(read.error);
    }
    limits_ = parsed.limits;
    badLines_ = parsed.errors;
    if (parsed.errors.empty()) return {};
    // Only the first bad line is spelled out, and the rest are counted: with three bad lines the
    // text is the first one's error plus " (3 bad lines ignored)".
    QString text = FromPath(LimitsErrorText(path_, parsed.errors.front()));
    if (parsed.errors.size() > 1)
        text += QStringLiteral(" (%1 bad lines ignored)").arg(parsed.errors.size());
    else
        text += QStringLiteral(" (line ignored)");
    return text;
}

QString WindowLimits::BadLinesText() const {
    if (badLines_.empty()) return {};
    constexpr std::size_t kShown = 10;  // a file of a million bad lines is not a million lines
    QString text = QStringLiteral("%1 has %2 bad line(s), ignored; the other limits apply:")
                       .arg(FromPath(path_))
                       .arg(badLines_.size());
    // With 12 bad lines, the first 10 are listed with their reasons and "… and 2 more" follows.
    for (std::size_t i = 0; i < badLines_.size() && i < kShown; ++i)
        text +=
            QStringLiteral("\nline %1: %2").arg(badLines_[i].line).arg(ToQ(badLines_[i].reason));
    if (badLines_.size() > kShown)
        text += QStringLiteral("\n\u2026 and %1 more").arg(badLines_.size() - kShown);
    return text;
}

QString WindowLimits::Save(const LimitSet& limits) {
    const FileResult saved = SaveLimitsFile(path_, limits);
    // On a failed write limits_ is left as it was, so the limits in use stay those last loaded or
    // saved.
    if (!saved.ok)
        return FromPath(path_) + QStringLiteral(" has not been written: ") + ToQ(saved.error);
    limits_ = limits;
    return FromPath(path_) + QStringLiteral(" has been written");
}

WindowLimits::Step WindowLimits::Find(std::int64_t from, std::int64_t range, int step,
                                      bool anyParameter, int selected) const {
    // With anyParameter the parameter filter is nullopt and every parameter is searched; otherwise
    // only `selected` is.
    const auto hit = FindOutOfLimits(state_, limits_, from, range, step,
                                     anyParameter ? std::nullopt : std::optional<int>(selected));
    if (!hit) {
        // An empty limit set is told apart from a search that found nothing, so the text can point
        // to the Limits… dialog.
        if (limits_.Empty())
            return {std::nullopt, QStringLiteral("No limits are set (Limits\u2026)")};
        if (anyParameter) return {std::nullopt, QStringLiteral("No record is out of limits")};
        return {std::nullopt, QStringLiteral("No record is out of limits for ") +
                                  ToQ(ParameterCatalogue[static_cast<size_t>(selected)].caption)};
    }
    const Parameter& p = ParameterCatalogue[static_cast<size_t>(hit->parameter)];
    // The found position may hold no valid record in the parameter's group; then the value is left
    // empty and the rest of the text is still built.
    const TelemetryRecord* r = state_.ValidRecord(p.group, hit->position);
    const QString value =
        r ? ToQ(FormatNumber(r->Value[static_cast<size_t>(hit->parameter)], DecimalSeparator()))
          : QString();
    const QString unit = p.unit.empty() ? QString() : " " + ToQ(p.unit);
    // %4, the unit with its leading space or empty, is used twice: after the value and after the
    // limit.
    return {hit->position,
            QStringLiteral("Record %1: %2 %3%4 is %5 %6 (limit %7%4)")
                .arg(hit->position)
                .arg(ToQ(p.caption), value, unit, QString::fromLatin1(BandName(hit->band.band)),
                     QString::fromLatin1(SideName(hit->band.side)),
                     ToQ(FormatNumber(hit->band.limit, DecimalSeparator())))};
}

QStringList WindowLimits::SummaryLines() const {
    const std::string text = SummaryText(SummarizeLimits(state_, limits_), limits_);
    // The core's summary separates lines with CRLF; skipping empty parts drops the blank piece
    // after the final line end.
    QStringList lines = ToQ(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines;
}

}  // namespace nimbra::ui
