// Times the chart headless: switching the time axis on and off over a million-record chart,
// and exporting a 50,000-record chart as PNG, SVG and PDF; prints one table of medians.
// Usage: chart_bench [--records N] [--export-records N] [--runs N]
#include <qcustomplot.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "telemetry/decoder_state.h"
#include "ui/chart/chart_export.h"
#include "ui/chart/chart_view.h"

namespace {

using nimbra::DecoderState;
using nimbra::Group;

// `n` beacon records, one every 10 s in passes of 60 records six hours apart, starting
// 2018-05-01, parameter 5 a slow wave.
void AddRecords(DecoderState& s, long n) {
    // The count is set to n and the records fill slots 1 to n (HandSlot(i + 1)), so slot numbers
    // run one ahead of i.
    s.BeaconCount = n;
    for (long i = 0; i < n; ++i) {
        // Record i lies in pass i / 60 at offset i % 60: i = 61 gives 1 * 21600 + 1 * 10, so it is
        // 21,610 s after the first record, and each pass spans 590 s.
        const long seconds = 1525132800L + (i / 60) * 21600 + (i % 60) * 10;
        // Seconds are never negative here, so / and % split them into whole days and the second of
        // the day.
        const long day = seconds / 86400, second = seconds % 86400;
        // Days since 1970 to a civil date (Howard Hinnant's algorithm).
        const long z = day + 719468, era = z / 146097, doe = z - era * 146097;
        // The days are counted in 400-year eras of 146097 days that start on a 1 March, so a leap
        // day falls at the end of its year.
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long mp = (5 * doy + 2) / 153, d = doy - (153 * mp + 2) / 5 + 1;
        // Months are counted from March (mp 0 is March), so January and February are moved into
        // the next civil year by (m <= 2).
        const long m = mp < 10 ? mp + 3 : mp - 9, y = yoe + era * 400 + (m <= 2);
        char time[128];
        std::snprintf(time, sizeof time, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld", y, m, d,
                      second / 3600, second / 60 % 60, second % 60);
        // Each record gets a time text and a value for parameter 5, which is the parameter both
        // charts below draw.
        nimbra::TelemetryRecord& r = s.BeaconRecords.HandSlot(i + 1);
        r.Time = time;
        // The value swings between 10 and 30, with one full wave about every 6,283 records.
        s.BeaconRecords.Set(r, 5, 20 + 10 * std::sin(static_cast<double>(i) * 0.001));
    }
}

double MedianMs(int runs, const std::function<void()>& step) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set before QApplication is built, so the charts draw without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    long records = 1000000, exportRecords = 50000;
    int runs = 5;
    // Options are read in pairs, so a trailing flag with no value is ignored, and an unknown flag
    // is skipped along with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records")) records = std::atol(argv[i + 1]);
        if (!std::strcmp(argv[i], "--export-records")) exportRecords = std::atol(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    }
    QApplication app(argc, argv);
    std::printf("%-52s %10s\n", "figure", "median ms");

    {
        DecoderState s(records);
        AddRecords(s, records);
        nimbra::ui::ChartView chart;
        chart.resize(689, 289);
        chart.show();
        chart.DrawParameterChart(s, 5, false, '.');
        // Pending show, resize and paint events run here, so the first layout is not counted in
        // the timing.
        QApplication::processEvents();
        // The flag flips on every run: odd runs turn the time axis on and even runs turn it off,
        // so each step really changes the chart.
        bool on = false;
        const double ms = MedianMs(runs, [&] {
            on = !on;
            chart.SetTimeAxis(on);
        });
        std::printf("%-52s %10.1f\n",
                    ("time axis switched, " + std::to_string(records) + " records (line)").c_str(),
                    ms);
    }
    {
        DecoderState s(exportRecords);
        AddRecords(s, exportRecords);
        nimbra::ui::ChartView chart;
        chart.resize(689, 289);
        chart.show();
        // The time axis is set before drawing, so every export includes it.
        chart.SetTimeAxis(true);
        chart.DrawParameterChart(s, 5, true, '.');
        QApplication::processEvents();
        QTemporaryDir dir;
        for (const char* type : {"png", "svg", "pdf"}) {
            const QString path = dir.filePath(QStringLiteral("chart.") + type);
            // Every run writes to the same path, so each later run overwrites the earlier file;
            // the folder is removed when dir goes out of scope.
            const double ms = MedianMs(runs, [&] { nimbra::ui::ExportChart(chart, path); });
            std::printf("%-52s %10.1f\n",
                        ("export " + std::string(type) + ", " + std::to_string(exportRecords) +
                         " records (bars)")
                            .c_str(),
                        ms);
        }
    }
    return 0;
}
