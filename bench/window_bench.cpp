// Times the main window headless on large captures: start-up, 50,000-frame loads through the
// open commands, a parameter selection, "B", a scroll step and peak memory, and prints one table
// of medians. Start-up and peak memory are measured in fresh processes of this program.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <qcustomplot.h>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture_generator.h"
#include "ui/chart/chart_view.h"
#include "ui/window/archive_menu.h"
#include "ui/window/heap_tuning.h"
#include "ui/window/form1.h"
#include "ui/window/look.h"
#include "ui/window/open_commands.h"

namespace {

using nimbra::CaptureKind;
using nimbra::ui::Form1;

long kFrames = 50000;           // frames of the generated captures; --frames changes it
long kRecordsPerGroup = 50000;  // beacon and WOD records each of the panel figures; --records

// "1,000,000": the figures' captions name their sizes.
std::string Grouped(long n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Ms(std::int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

// Counts the paint events of what it watches (the whole application, or one window).
class PaintCounter : public QObject {
  public:
    void Watch(QObject* object) { object->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++total;
        return QObject::eventFilter(watched, event);
    }
    long total = 0;
};

// Lets events run until a round paints nothing more: what the user sees is then up to date.
void Settle(const PaintCounter& paints) {
    for (int round = 0; round < 20; ++round) {
        const long before = paints.total;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (round > 0 && paints.total == before) return;
    }
}

template <class Done>
bool RunUntil(Done done, int timeoutMs = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

long ProcStatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A SatNOGS export of exactly `perGroup` beacon and `perGroup` WOD frames, newest first like a
// real one: the lines of a generated mixed export with the image and other frames left out.
std::string BeaconAndWodExport(long perGroup) {
    const auto mixed = nimbra::gen::GenerateCapture(CaptureKind::Satnogs, perGroup * 23 / 10, 7);
    std::string_view text = mixed.bytes;
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) break;
        lines.push_back(text.substr(start, end + 2 - start));
        start = end + 2;
    }
    // Newest first: the oldest frames are the last lines, so the kept ones are counted from
    // the end. 76 hex digits are a beacon, 192 a WOD frame.
    std::vector<bool> keep(lines.size(), false);
    long b = 0, w = 0;
    for (std::size_t i = lines.size(); i-- > 0;) {
        const std::size_t hex =
            lines[i].size() < 22 ? 0 : lines[i].size() - 22;  // time, '|', CR LF
        if (hex == 76 && b < perGroup) {
            keep[i] = true;
            ++b;
        } else if (hex == 192 && w < perGroup) {
            keep[i] = true;
            ++w;
        }
    }
    if (b < perGroup || w < perGroup) {
        std::fprintf(stderr, "generated export too small (%ld beacons, %ld WOD)\n", b, w);
        std::exit(1);
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (keep[i]) out += lines[i];
    return out;
}

// The lines of a generated export cut into `files` exports of consecutive passes, named so the
// open command reads them oldest first (each export lists its newest frame first).
QStringList SplitIntoPasses(const std::string& text, int files, const QString& folder) {
    std::vector<std::string_view> lines;
    std::string_view all = text;
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find("\r\n", start);
        if (end == std::string_view::npos) break;
        lines.push_back(all.substr(start, end + 2 - start));
        start = end + 2;
    }
    QStringList paths;
    const std::size_t per =
        (lines.size() + static_cast<std::size_t>(files) - 1) / static_cast<std::size_t>(files);
    for (int f = 0; f < files; ++f) {
        // Pass f holds the f-th oldest block: lines counted from the end of the export.
        const std::size_t oldestEnd = lines.size() - std::min(lines.size(), per * f);
        const std::size_t oldestStart = lines.size() - std::min(lines.size(), per * (f + 1));
        std::string bytes;
        for (std::size_t i = oldestStart; i < oldestEnd; ++i)
            bytes += lines[i];
        const QString path = QStringLiteral("%1/p%2.csv").arg(folder).arg(f, 3, 10, QChar('0'));
        WriteFile(path.toStdString(), bytes);
        paths << path;
    }
    return paths;
}

// ---- figures ----

struct Figure {
    explicit Figure(std::string n) : name(std::move(n)) {}
    std::string name;
    std::vector<double> samples;  // ms, or MB for memory
    std::string unit = "ms";
    std::string target;  // e.g. "< 500"
    double limit = 0;    // 0: no target
    std::string note;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintTable(const std::vector<Figure>& figures) {
    std::printf("\n%-58s %9s %9s %9s %4s %5s %9s  %s\n", "window, offscreen (medians)", "median",
                "min", "max", "n", "unit", "target", "");
    for (const Figure& f : figures) {
        if (f.samples.empty()) {
            std::printf("%-58s %9s\n", f.name.c_str(), "failed");
            continue;
        }
        const double median = Median(f.samples);
        const auto [lo, hi] = std::minmax_element(f.samples.begin(), f.samples.end());
        const char* verdict = f.limit <= 0 ? "" : median < f.limit ? "met" : "MISSED";
        std::printf("%-58s %9.2f %9.2f %9.2f %4zu %5s %9s  %s%s%s\n", f.name.c_str(), median, *lo,
                    *hi, f.samples.size(), f.unit.c_str(), f.target.c_str(), verdict,
                    f.note.empty() ? "" : "  ", f.note.c_str());
    }
    std::fflush(stdout);
}

// ---- fresh processes ----

struct ChildResult {
    std::string output;
    long maxRssKb = 0;
    bool ok = false;
};

// A child's own peak: the VmHWM it reported. Its ru_maxrss also counts the pages it shared
// with this process between fork and exec, so it only stands in when the child said nothing.
long OwnPeakKb(long reportedHwmKb, const ChildResult& child) {
    return reportedHwmKb > 0 ? reportedHwmKb : child.maxRssKb;
}

ChildResult RunChild(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    ChildResult result;
    char buffer[512];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.maxRssKb = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// Child: the program's start-up, from entering main() to the window painted on the screen.
int ChildStartup(int argc, char** argv) {
    const std::int64_t entered = NowNs();
    QApplication app(argc, argv);
    QApplication::setFont(nimbra::ui::SansFont(8));
    PaintCounter paints;
    Form1 window;
    paints.Watch(&window);
    window.show();
    const bool shown = RunUntil([&] { return paints.total > 0; });
    const std::int64_t painted = NowNs();
    std::printf("%lld %lld %ld\n", static_cast<long long>(entered), static_cast<long long>(painted),
                ProcStatusKb("VmHWM"));
    std::fflush(stdout);
    return shown ? 0 : 1;
}

// Child: one load of `path` in a new window, then the peak memory of the whole process.
int ChildMemory(int argc, char** argv, const std::string& path) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    PaintCounter paints;
    paints.Watch(&app);
    Form1 window(folder.path());
    window.State().Images.directory = nimbra::ui::ToPath(folder.path());
    window.State().Pictures.SetFolder(
        nimbra::ui::ToPath(folder.filePath(QStringLiteral("NIMBRA"))));
    window.seams.showMessage = [](const QString&, const QString&) {};
    window.show();
    Settle(paints);
    const long before = ProcStatusKb("VmHWM");
    window.LoadPaths({QString::fromStdString(path)});
    Settle(paints);
    std::printf("%ld %ld %ld %lld %lld\n", before, ProcStatusKb("VmHWM"), ProcStatusKb("VmRSS"),
                static_cast<long long>(window.State().Count(nimbra::Group::Beacon)),
                static_cast<long long>(window.State().Count(nimbra::Group::Wod)));
    std::fflush(stdout);
    return 0;
}

// ---- the window in this process ----

struct Window {
    explicit Window(const QString& scratch) {
        window = std::make_unique<Form1>(folder.path());
        window->State().Images.directory = nimbra::ui::ToPath(scratch);
        // The assembled pictures go to a new folder too, as on a station's first load; the
        // user's Pictures folder is never touched.
        window->State().Pictures.SetFolder(nimbra::ui::ToPath(scratch + QStringLiteral("/NIMBRA")));
        window->seams.showMessage = [this](const QString&, const QString& text) {
            messages << text;
        };
        window->seams.chooseFiles = [this](const QString&) -> std::optional<QStringList> {
            return chosen;
        };
        paints.Watch(qApp);
        window->show();
        RunUntil([&] { return paints.total > 0; });
        Settle(paints);
    }
    ~Window() { qApp->removeEventFilter(&paints); }

    QCustomPlot* Plot() const {
        return static_cast<nimbra::ui::ChartView*>(window->Chart())->Plot();
    }

    QTemporaryDir folder;
    std::unique_ptr<Form1> window;
    PaintCounter paints;
    QStringList messages;
    QStringList chosen;
};

// Counts the paints of single widgets, beside the application-wide count.
class WidgetPaints : public QObject {
  public:
    explicit WidgetPaints(std::vector<QWidget*> widgets) : counts_(widgets.size(), 0) {
        widgets_ = std::move(widgets);
        for (QWidget* w : widgets_)
            w->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            for (std::size_t i = 0; i < widgets_.size(); ++i)
                if (widgets_[i] == watched) ++counts_[i];
        return false;
    }
    long Count(std::size_t i) const { return counts_[i]; }

  private:
    std::vector<QWidget*> widgets_;
    std::vector<long> counts_;
};

QString NewScratch(const QTemporaryDir& root) {
    static int number = 0;
    const QString path = root.filePath(QStringLiteral("pictures%1").arg(++number));
    QDir().mkpath(path);
    return path;
}

struct LoadRun {
    double totalMs = 0;    // command to everything painted
    double commandMs = 0;  // command to its return (reading, decoding, panel, chart drawn)
    double eventsMs = 0;   // inside the readers' signs of life
    double chartMs = 0;    // inside the selections' chart steps
    long eventRuns = 0, signs = 0, chartSteps = 0;
    long text2PaintsInLoad = 0;  // the countdown (and progress) painted while the files load
    std::int64_t beacons = 0, wods = 0;
    bool chartPainted = false, text2Painted = false, debugPainted = false, panelPainted = false;
};

// One open command in a new window, as the user runs it; `debugTabShown` puts the debug tab in
// front first, so its box is painted too.
LoadRun TimeOneLoad(const QTemporaryDir& root, CaptureKind kind, const QStringList& paths,
                    bool debugTabShown) {
    Window w(NewScratch(root));
    const auto& c = w.window->Controls();
    if (debugTabShown) {
        c.SSTab1->setCurrentWidget(c.Text5->parentWidget());
        Settle(w.paints);
    }
    // Text1(30) stands for the panel: the WOD page is in front at start.
    WidgetPaints watched({w.Plot(), c.Text2, c.Text5->viewport(), c.Text1[30]});
    w.chosen = paths;
    LoadRun run;
    // The chart step is a hook of the window: timed from outside, it says what the charts cost.
    w.window->chartStep = [&run, step = w.window->chartStep](int index) {
        const std::int64_t start = NowNs();
        step(index);
        run.chartMs += Ms(NowNs() - start);
        ++run.chartSteps;
    };
    QAction* command = kind == CaptureKind::Kiss   ? c.MnuOpenKissFile
                       : kind == CaptureKind::Text ? c.MenuFileOpen
                                                   : c.MnuOpenCSV;
    const std::int64_t start = NowNs();
    command->trigger();
    const std::int64_t returned = NowNs();
    run.text2PaintsInLoad = watched.Count(1);
    Settle(w.paints);
    const std::int64_t settled = NowNs();

    run.totalMs = Ms(settled - start);
    run.commandMs = Ms(returned - start);
    const nimbra::ui::LoadTimings& t = w.window->LastLoadTimings();
    run.eventsMs = Ms(t.eventsNs);
    run.eventRuns = static_cast<long>(t.eventRuns);
    run.signs = static_cast<long>(t.signs);
    run.chartPainted = watched.Count(0) > 0;
    run.text2Painted = watched.Count(1) > 0;
    run.debugPainted = watched.Count(2) > 0;
    run.panelPainted = watched.Count(3) > 0;
    run.beacons = w.window->State().Count(nimbra::Group::Beacon);
    run.wods = w.window->State().Count(nimbra::Group::Wod);
    if (!w.messages.isEmpty())
        std::fprintf(stderr, "message during the load: %s\n", qPrintable(w.messages.front()));
    return run;
}

const char* KindCaption(CaptureKind kind) {
    switch (kind) {
        case CaptureKind::Kiss:
            return "KISS";
        case CaptureKind::Text:
            return "gr-satellites text";
        case CaptureKind::Satnogs:
            return "SatNOGS CSV";
    }
    return "";
}

// What was painted, and a warning when the load did not give every record of the capture.
std::string Note(const LoadRun& run, const nimbra::gen::GeneratedCapture& capture) {
    char text[160];
    std::snprintf(
        text, sizeof text, "painted:%s%s%s%s%s", run.panelPainted ? " panel" : "",
        run.chartPainted ? " chart" : "", run.text2Painted ? " Text2" : "",
        run.debugPainted ? " debug" : "",
        run.beacons == capture.beacons && run.wods == capture.wods ? "" : "  RECORDS MISSING");
    return text;
}

// ---- the figures, in groups that --only can pick for profiling ----

struct Run {
    std::string self;  // this program, for the fresh processes
    int reps = 5;
    int passes = 100;          // files of the many-file load
    bool archiveBoth = false;  // --archive both: each load also timed with the archive on
    QTemporaryDir* root = nullptr;
    std::vector<Figure> figures;

    void Add(Figure f) { figures.push_back(std::move(f)); }
};

// (a) start-up, each in a fresh process.
void Startup(Run& run) {
    Figure startup{"(a) start-up: exec to window painted (fresh process)"};
    startup.target = "< 500";
    startup.limit = 500;
    Figure inMain{"    of which main() to window painted"};
    long rssKb = 0;
    RunChild({run.self, "--child-startup"});  // warm-up: file cache, fonts
    for (int i = 0; i < std::max(run.reps, 5); ++i) {
        const std::int64_t forked = NowNs();
        const ChildResult child = RunChild({run.self, "--child-startup"});
        long long entered = 0, painted = 0;
        if (!child.ok ||
            std::sscanf(child.output.c_str(), "%lld %lld %ld", &entered, &painted, &rssKb) != 3)
            continue;
        startup.samples.push_back(Ms(painted - forked));
        inMain.samples.push_back(Ms(painted - entered));
    }
    char note[64];
    std::snprintf(note, sizeof note, "peak RSS at start-up %.0f MB",
                  static_cast<double>(rssKb) / 1024);
    inMain.note = note;
    run.Add(startup);
    run.Add(inMain);
}

QString CaptureFile(const Run& run, CaptureKind kind, nimbra::gen::GeneratedCapture& capture) {
    capture = nimbra::gen::GenerateCapture(kind, kFrames, 1);
    const char* extension = kind == CaptureKind::Kiss   ? ".kss"
                            : kind == CaptureKind::Text ? ".txt"
                                                        : ".csv";
    const QString path = run.root->filePath(QStringLiteral("mixed%1").arg(extension));
    WriteFile(path.toStdString(), capture.bytes);
    return path;
}

// (b) one open command loading a 50,000-frame mixed capture, until everything is painted.
void Load(Run& run, CaptureKind kind) {
    nimbra::gen::GeneratedCapture capture;
    const QString path = CaptureFile(run, kind, capture);
    char name[120];
    std::snprintf(name, sizeof name, "(b) load %ld frames %s (%ldB %ldW %ldI)", kFrames,
                  KindCaption(kind), capture.beacons, capture.wods, capture.images);
    Figure load{name};
    load.target = "< 1500";
    load.limit = 1500;
    Figure command{"    of which the command (read, decode, panel, chart drawn)"};
    Figure charts{"    of which the chart steps"};
    Figure events{"    of which window events inside the reader"};
    Figure share{"    events share of the load"};
    share.unit = "%";
    if (kind == CaptureKind::Satnogs) {
        share.target = "< 20";
        share.limit = 20;
    }
    // With --archive both, the loads with the archive kept off and on take turns, so a busy
    // machine weighs on both alike; the first figure is then the one with the archive off.
    Figure withArchive{"    the same load with the archive on"};
    Figure ratio{"    archive on against off (medians)"};
    ratio.unit = "%";
    ratio.target = "< 120";
    ratio.limit = 120;
    auto keepFrames = [&run](bool on) {
        if (run.archiveBoth)
            QSettings().setValue(QString::fromLatin1(nimbra::ui::kKeepFramesKey), on);
    };
    LoadRun last;
    keepFrames(false);
    TimeOneLoad(*run.root, kind, {path}, false);  // warm-up
    for (int i = 0; i < run.reps; ++i) {
        keepFrames(false);
        last = TimeOneLoad(*run.root, kind, {path}, false);
        load.samples.push_back(last.totalMs);
        command.samples.push_back(last.commandMs);
        charts.samples.push_back(last.chartMs);
        events.samples.push_back(last.eventsMs);
        share.samples.push_back(100 * last.eventsMs / last.totalMs);
        if (!run.archiveBoth) continue;
        keepFrames(true);
        withArchive.samples.push_back(TimeOneLoad(*run.root, kind, {path}, false).totalMs);
    }
    load.note = Note(last, capture);
    char note[80];
    std::snprintf(note, sizeof note, "%ld chart steps", last.chartSteps);
    charts.note = note;
    std::snprintf(note, sizeof note, "%ld runs of %ld signs of life; Text2 painted %ld times",
                  last.eventRuns, last.signs, last.text2PaintsInLoad);
    events.note = note;
    for (Figure* f : {&load, &command, &charts, &events, &share})
        run.Add(*f);
    if (run.archiveBoth) {
        ratio.samples.push_back(100 * Median(withArchive.samples) / Median(load.samples));
        run.Add(withArchive);
        run.Add(ratio);
    }
    if (kFrames != 50000) {
        // A capture of another size: the peak memory of its load in a fresh window too.
        Figure peak{"    peak RSS of this load (fresh process)"};
        peak.unit = "MB";
        const ChildResult child = RunChild({run.self, "--child-memory", path.toStdString()});
        long beforeKb = 0, hwmKb = 0, rssKb = 0;
        long long beacons = 0, wods = 0;
        if (child.ok && std::sscanf(child.output.c_str(), "%ld %ld %ld %lld %lld", &beforeKb,
                                    &hwmKb, &rssKb, &beacons, &wods) == 5)
            peak.samples.push_back(static_cast<double>(OwnPeakKb(hwmKb, child)) / 1024);
        run.Add(peak);
    }
    if (kind != CaptureKind::Satnogs) return;

    Figure debug{"(b) load SatNOGS CSV with the debug tab in front"};
    debug.target = "< 1500";
    debug.limit = 1500;
    for (int i = 0; i < run.reps; ++i) {
        last = TimeOneLoad(*run.root, kind, {path}, true);
        debug.samples.push_back(last.totalMs);
    }
    debug.note = Note(last, capture);
    run.Add(debug);
}

// A station's months of passes: the same 50,000 frames in 100 exports, one open command.
void Passes(Run& run) {
    nimbra::gen::GeneratedCapture capture;
    CaptureFile(run, CaptureKind::Satnogs, capture);
    const QString folder = run.root->filePath(QStringLiteral("passes"));
    QDir().mkpath(folder);
    const QStringList passes = SplitIntoPasses(capture.bytes, run.passes, folder);
    Figure many{"(b) the same frames in " + std::to_string(run.passes) +
                " SatNOGS exports, one command"};
    many.target = "< 1500";
    many.limit = 1500;
    Figure charts{"    of which the chart steps"};
    Figure share{"    events share of the load"};
    share.unit = "%";
    LoadRun last;
    for (int i = 0; i < run.reps; ++i) {
        last = TimeOneLoad(*run.root, CaptureKind::Satnogs, passes, false);
        many.samples.push_back(last.totalMs);
        charts.samples.push_back(last.chartMs);
        share.samples.push_back(100 * last.eventsMs / last.totalMs);
    }
    many.note = Note(last, capture);
    char note[80];
    std::snprintf(note, sizeof note, "%ld chart steps", last.chartSteps);
    charts.note = note;
    run.Add(many);
    run.Add(charts);
    run.Add(share);
}

QString BeaconAndWodFile(const Run& run) {
    const QString path = run.root->filePath(QStringLiteral("beacon_and_wod.csv"));
    if (!QFile::exists(path)) WriteFile(path.toStdString(), BeaconAndWodExport(kRecordsPerGroup));
    return path;
}

template <class Action>
double TimeSettled(Window& w, Action action) {
    const std::int64_t start = NowNs();
    action();
    Settle(w.paints);
    return Ms(NowNs() - start);
}

// (c) to (e) and the debug tab, in one window holding 50,000 beacon and 50,000 WOD records.
void Panel(Run& run) {
    const QString path = BeaconAndWodFile(run);
    Window w(NewScratch(*run.root));
    const auto& c = w.window->Controls();
    const std::string n = Grouped(kRecordsPerGroup);
    Figure big{"    load of " + n + " beacon + " + n + " WOD frames (SatNOGS)"};
    big.samples.push_back(TimeSettled(w, [&] { w.window->LoadPaths({path}); }));
    run.Add(big);
    const auto& state = w.window->State();
    if (state.Count(nimbra::Group::Beacon) != kRecordsPerGroup ||
        state.Count(nimbra::Group::Wod) != kRecordsPerGroup) {
        std::fprintf(stderr, "the load gave %lld beacons and %lld WOD records\n",
                     static_cast<long long>(state.Count(nimbra::Group::Beacon)),
                     static_cast<long long>(state.Count(nimbra::Group::Wod)));
        return;
    }

    // (c) selecting another parameter with 50,000 records: chart redrawn and painted.
    WidgetPaints chartPaints({w.Plot()});
    Figure beacon{"(c) select a beacon parameter, " + n + " records, painted"};
    Figure wod{"(c) select a WOD parameter, " + n + " records, painted"};
    for (Figure* f : {&beacon, &wod}) {
        f->target = "< 100";
        f->limit = 100;
    }
    const std::vector<int> beaconParameters{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16};
    const std::vector<int> wodParameters{24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    Figure handler{"    of which the click handler (chart drawn, not painted)"};
    auto select = [&](int i) {
        const std::int64_t start = NowNs();
        w.window->Option1(i)->click();
        handler.samples.push_back(Ms(NowNs() - start));
        Settle(w.paints);
        return Ms(NowNs() - start);
    };
    for (int round = 0; round < std::max(2, run.reps / 2); ++round) {
        for (int i : beaconParameters)
            beacon.samples.push_back(select(i));
        for (int i : wodParameters)
            wod.samples.push_back(select(i));
    }
    char note[80];
    std::snprintf(note, sizeof note, "chart painted %ld times in %zu selections",
                  chartPaints.Count(0), beacon.samples.size() + wod.samples.size());
    wod.note = note;
    run.Add(beacon);
    run.Add(wod);
    run.Add(handler);

    // (d) toggling "B" at 50,000 records: the single-parameter chart drawn again.
    TimeSettled(w, [&] { w.window->Option1(6)->click(); });
    Figure toLine{"(d) clear \"B\" (line chart), " + n + " records, painted"};
    Figure toBars{"(d) tick \"B\" (bars), " + n + " records, painted"};
    for (int i = 0; i < std::max(10, 2 * run.reps); ++i) {
        Figure& f = c.Check1->isChecked() ? toLine : toBars;
        f.samples.push_back(TimeSettled(w, [&] { c.Check1->click(); }));
    }
    run.Add(toLine);
    run.Add(toBars);

    // (e) one step of the scroll bar: 65 boxes, Label3 and Text2.
    Figure step{"(e) one scroll-bar step, painted"};
    step.target = "< 10";
    step.limit = 10;
    TimeSettled(w, [&] { c.HScroll1->setValue(1000); });
    for (int i = 0; i < 200; ++i)
        step.samples.push_back(TimeSettled(
            w, [&] { c.HScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd); }));
    run.Add(step);

    // The debug tab with 100,000 lines, scrolled by the page and by the line.
    TimeSettled(w, [&] { c.SSTab1->setCurrentWidget(c.Text5->parentWidget()); });
    const std::string lines = Grouped(2 * kRecordsPerGroup);
    Figure page{"    debug tab, " + lines + " lines: one page down, painted"};
    Figure line{"    debug tab, " + lines + " lines: one line down, painted"};
    QScrollBar* bar = c.Text5->verticalScrollBar();
    TimeSettled(w, [&] { bar->setValue(bar->maximum() / 3); });
    for (int i = 0; i < 50; ++i) {
        page.samples.push_back(
            TimeSettled(w, [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }));
        line.samples.push_back(
            TimeSettled(w, [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }));
    }
    run.Add(page);
    run.Add(line);
}

// (f) peak memory of a fresh process after loading 50,000 beacon and 50,000 WOD records.
void Memory(Run& run) {
    const QString path = BeaconAndWodFile(run);
    Figure peak{"(f) peak RSS after " + Grouped(kRecordsPerGroup) + " beacon + " +
                Grouped(kRecordsPerGroup) + " WOD records"};
    peak.unit = "MB";
    peak.target = "< 250";
    peak.limit = 250;
    long beforeKb = 0, rssKb = 0;
    for (int i = 0; i < 3; ++i) {
        const ChildResult child = RunChild({run.self, "--child-memory", path.toStdString()});
        long hwmKb = 0;
        long long beacons = 0, wods = 0;
        if (!child.ok || std::sscanf(child.output.c_str(), "%ld %ld %ld %lld %lld", &beforeKb,
                                     &hwmKb, &rssKb, &beacons, &wods) != 5)
            continue;
        if (beacons != kRecordsPerGroup || wods != kRecordsPerGroup) continue;
        peak.samples.push_back(static_cast<double>(OwnPeakKb(hwmKb, child)) / 1024);
    }
    char note[96];
    std::snprintf(note, sizeof note, "shown before the load %.0f MB, after it %.0f MB",
                  static_cast<double>(beforeKb) / 1024, static_cast<double>(rssKb) / 1024);
    peak.note = note;
    run.Add(peak);
}

// The offscreen platform's notes on every window shown would break up the table.
void QuietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && (text.contains(QLatin1String("propagateSizeHints")) ||
                                 text.contains(QLatin1String("XDG_RUNTIME_DIR"))))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

const char* Option(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return nullptr;
}

}  // namespace

// window_bench [--reps N] [--passes FILES] [--frames N] [--records N] [--archive on|off|both]
//              [--only startup|satnogs|passes|kiss|text|panel|memory]
//   --child-memory FILE: peak memory of one load of FILE in a new window (fresh process)
//   --write-beacon-wod FILE: writes the 50,000 + 50,000 record export, for profiling
int main(int argc, char** argv) {
    nimbra::ui::KeepLargeBlocksInTheHeap();  // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Loads keep their frames in an archive of the benchmark's own, never the user's.
    QTemporaryDir archiveHome;
    qputenv("XDG_DATA_HOME", archiveHome.path().toUtf8());
    qInstallMessageHandler(QuietPlatformNotes);
    // The windows keep their settings (limits.csv) in a folder of their own, not the user's.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    if (argc >= 2 && std::strcmp(argv[1], "--child-startup") == 0) return ChildStartup(1, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--child-memory") == 0)
        return ChildMemory(1, argv, argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--write-beacon-wod") == 0) {
        WriteFile(argv[2], BeaconAndWodExport(kRecordsPerGroup));  // for profiling the load
        return 0;
    }

    const char* reps = Option(argc, argv, "--reps");
    const char* only = Option(argc, argv, "--only");
    const char* passes = Option(argc, argv, "--passes");
    if (const char* records = Option(argc, argv, "--records"))
        kRecordsPerGroup = std::clamp(std::atol(records), 1000L, 10000000L);
    if (const char* frames = Option(argc, argv, "--frames"))
        kFrames = std::clamp(std::atol(frames), 1000L, 10000000L);
    auto wanted = [only](const char* group) { return !only || std::strcmp(only, group) == 0; };

    Run run;
    run.self = argv[0];
    run.reps = reps ? std::max(1, std::atoi(reps)) : 5;
    run.passes = passes ? std::clamp(std::atoi(passes), 1, 1000) : 100;
    run.archiveBoth = Option(argc, argv, "--archive") &&
                      std::strcmp(Option(argc, argv, "--archive"), "both") == 0;
    if (wanted("startup")) Startup(run);

    int appArgc = 1;
    QApplication app(appArgc, argv);
    QApplication::setFont(nimbra::ui::SansFont(8));
    // "Keep Frames in the Archive" as the user left it: on unless --archive off.
    const char* archive = Option(argc, argv, "--archive");
    const bool keepFrames = !archive || std::strcmp(archive, "off") != 0;
    QSettings().setValue(QString::fromLatin1(nimbra::ui::kKeepFramesKey), keepFrames);
    QTemporaryDir root;
    if (!root.isValid()) return 1;
    run.root = &root;

    if (wanted("satnogs")) Load(run, CaptureKind::Satnogs);
    if (wanted("passes")) Passes(run);
    if (wanted("kiss")) Load(run, CaptureKind::Kiss);
    if (wanted("text")) Load(run, CaptureKind::Text);
    if (wanted("panel")) Panel(run);
    if (wanted("memory")) Memory(run);

    std::printf(
        "window_bench: %d repetitions, archive %s; min and max show how noisy a figure "
        "was\n",
        run.reps, keepFrames ? "on" : "off");
    PrintTable(run.figures);
    return 0;
}
