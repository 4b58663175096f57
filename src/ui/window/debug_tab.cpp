// The debug tab's frame log view and its load summaries.
#include "ui/window/debug_tab.h"

#include <QEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>

#include "ui/window/look.h"

namespace nimbra::ui {

DebugTab::DebugTab(const Form1Controls& controls) : c_(controls) {
    c_.Text5->setModel(&model_);
    c_.Text5->installEventFilter(this);
}

void DebugTab::AppendNewFrameLog(std::string& frameLog) {
    lines_.Log(frameLog);
    ShowNewLines();
}

void DebugTab::ShowNewLines() {
    const int widest = model_.ShowNewLines();
    // Every line fits its one column, so none is cut short with "...".
    const int width = c_.Text5->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (widest + 2);
    if (c_.Text5->columnWidth(0) < width) c_.Text5->setColumnWidth(0, width);
    // Placing the view at its end lays out the rows there; while nobody looks at the box it is
    // done when the box shows.
    if (c_.Text5->isVisible())
        ShowNewestLine();
    else
        newestLinePending_ = true;
}

void DebugTab::ShowNewestLine() {
    newestLinePending_ = false;
    c_.Text5->scrollToBottom();
    c_.Text5->horizontalScrollBar()->setValue(0);
}

bool DebugTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.Text5 && event->type() == QEvent::Show && newestLinePending_)
        ShowNewestLine();
    return QObject::eventFilter(watched, event);
}

void DebugTab::AppendNote(const QString& lines) {
    for (const QString& line : lines.split(QLatin1Char('\n')))
        lines_.AddNote(line.toStdString());
    ShowNewLines();
}

void DebugTab::AddLoadSummary(const DecoderState& state) {
    c_.List5->addItem(QStringLiteral("Beacons: %1").arg(state.Count(Group::Beacon)));
    c_.List5->addItem(QStringLiteral("WOD: %1").arg(state.Count(Group::Wod)));
    c_.List5->addItem(QStringLiteral("Image: %1").arg(state.ImageFrameCount));
}

void DebugTab::AddNotHex(const QString& fileName, const NotHexLines& lines) {
    c_.List5->addItem(QStringLiteral("Not hex in %1: %2 line(s)").arg(fileName).arg(lines.count));
    for (const NotHexLine& line : lines.first)
        c_.List5->addItem(QStringLiteral("  ") + ToQ(NotHexLineText(line)));
}

}  // namespace nimbra::ui

namespace nimbra::ui {

void DebugTab::UpdateLastSummary(const DecoderState& state) {
    const int n = c_.List5->count();
    if (n < 3) return AddLoadSummary(state);
    c_.List5->item(n - 3)->setText(QStringLiteral("Beacons: %1").arg(state.Count(Group::Beacon)));
    c_.List5->item(n - 2)->setText(QStringLiteral("WOD: %1").arg(state.Count(Group::Wod)));
    c_.List5->item(n - 1)->setText(QStringLiteral("Image: %1").arg(state.ImageFrameCount));
}

}  // namespace nimbra::ui
