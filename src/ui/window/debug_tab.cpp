#include "ui/window/debug_tab.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace nimbra::ui {

void DebugTab::AppendNewFrameLog(const std::string& frameLog) {
    if (frameLog.size() <= shown_) return;
    std::string text;
    text.reserve(frameLog.size() - shown_);
    for (std::size_t i = shown_; i < frameLog.size(); ++i)
        if (frameLog[i] != '\r') text.push_back(frameLog[i]);
    shown_ = frameLog.size();
    // The box starts a new line for the appended block itself.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    c_.Text5->appendPlainText(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    // The caret at the start of the newest line shows the newest lines from their start.
    QTextCursor caret = c_.Text5->textCursor();
    caret.movePosition(QTextCursor::End);
    caret.movePosition(QTextCursor::StartOfBlock);
    c_.Text5->setTextCursor(caret);
}

void DebugTab::AddLoadSummary(const DecoderState& state) {
    c_.List5->addItem(QStringLiteral("Beacons: %1").arg(state.Count(Group::Beacon)));
    c_.List5->addItem(QStringLiteral("WOD: %1").arg(state.Count(Group::Wod)));
    c_.List5->addItem(QStringLiteral("Image: %1").arg(state.ImageFrameCount));
}

}  // namespace nimbra::ui
