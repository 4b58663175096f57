#include "ui/window/debug_tab.h"

#include <QEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace nimbra::ui {

DebugTab::DebugTab(const Form1Controls& controls) : c_(controls) {
    c_.Text5->installEventFilter(this);
}

void DebugTab::AppendNewFrameLog(const std::string& frameLog) {
    if (frameLog.size() <= shown_) return;
    // Latin-1 straight into the box's UTF-16, without the CRs: a byte is its own code point, and
    // no second copy of a large log is made on the way.
    QString text(static_cast<qsizetype>(frameLog.size() - shown_), Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t i = shown_; i < frameLog.size(); ++i)
        if (frameLog[i] != '\r') *out++ = QChar(static_cast<uchar>(frameLog[i]));
    shown_ = frameLog.size();
    qsizetype length = out - text.constData();
    // The box starts a new line for the appended block itself.
    if (length > 0 && text.at(length - 1) == QLatin1Char('\n')) --length;
    text.truncate(length);
    // Like any text set from code, the append is no step the user can undo: keeping it undoable
    // would hold an undo record per line.
    c_.Text5->setUndoRedoEnabled(false);
    c_.Text5->appendPlainText(text);
    c_.Text5->setUndoRedoEnabled(true);
    // Placing the caret lays out the lines around it, which costs a few milliseconds per file
    // of a many-file load while nobody looks at the box: then it is placed when the box shows.
    if (c_.Text5->isVisible())
        ShowNewestLine();
    else
        newestLinePending_ = true;
}

void DebugTab::ShowNewestLine() {
    newestLinePending_ = false;
    // The caret at the start of the newest line shows the newest lines from their start.
    QTextCursor caret = c_.Text5->textCursor();
    caret.movePosition(QTextCursor::End);
    caret.movePosition(QTextCursor::StartOfBlock);
    c_.Text5->setTextCursor(caret);
}

bool DebugTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.Text5 && event->type() == QEvent::Show && newestLinePending_)
        ShowNewestLine();
    return QObject::eventFilter(watched, event);
}

void DebugTab::AppendNote(const QString& lines) {
    c_.Text5->setUndoRedoEnabled(false);
    c_.Text5->appendPlainText(lines);
    c_.Text5->setUndoRedoEnabled(true);
    if (c_.Text5->isVisible())
        ShowNewestLine();
    else
        newestLinePending_ = true;
}

void DebugTab::AddLoadSummary(const DecoderState& state) {
    c_.List5->addItem(QStringLiteral("Beacons: %1").arg(state.Count(Group::Beacon)));
    c_.List5->addItem(QStringLiteral("WOD: %1").arg(state.Count(Group::Wod)));
    c_.List5->addItem(QStringLiteral("Image: %1").arg(state.ImageFrameCount));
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
