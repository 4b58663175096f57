// Building decoder states by hand for the chart tests.
#pragma once

#include <QString>
#include <cmath>
#include <cstdio>

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>

#include "telemetry/decoder_state.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace nimbra::test {

// Appends a record to the group's table (record count + 1) with the given time and values.
inline TelemetryRecord& AddRecord(DecoderState& s, Group g, const std::string& time,
                                  std::initializer_list<std::pair<int, double>> values) {
    RecordCount& count = g == Group::Beacon ? s.BeaconCount : s.WodCount;
    count = CountOf(count) + 1;
    RecordTable& table = g == Group::Beacon ? s.BeaconRecords : s.WodRecords;
    TelemetryRecord& r = table.HandSlot(*count);
    r.Time = time;
    for (const auto& [index, value] : values)
        table.Set(r, index, value);
    return r;
}

// `n` records of a group, one second apart from 2018-05-01 00:00:00, every parameter a slow
// wave of its own so bars and lines have something to show.
inline void AddRecords(DecoderState& s, Group g, int n) {
    for (int i = 0; i < n; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2018-05-%02d %02d:%02d:%02d", 1 + i / 86400,
                      i / 3600 % 24, i / 60 % 60, i % 60);
        TelemetryRecord& r = AddRecord(s, g, time, {});
        RecordTable& table = g == Group::Beacon ? s.BeaconRecords : s.WodRecords;
        for (int p = 0; p < kParameterCount; ++p)
            table.Set(r, p, p + 20 * std::sin(i * 0.0005 * (1 + p % 3)));
    }
}

}  // namespace nimbra::test
