// The grey status line and its eliding of long texts.
#include "ui/window/status_line.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace nimbra::ui {
namespace {

constexpr int kMargin = 2;  // QLineEdit's own horizontal text margin

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        setToolTip(text);
        setCursorPosition(0);  // a text that fits starts at the left edge
    });
}

QString StatusLine::ShownText() const {
    const int room =
        contentsRect().width() - 2 * kMargin - textMargins().left() - textMargins().right();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, room);
}

void StatusLine::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
    p.setPen(palette().color(QPalette::Text));
    const QRect area = contentsRect().adjusted(kMargin, 0, -kMargin, 0);
    p.drawText(area, static_cast<int>(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
               shown);
}

}  // namespace nimbra::ui
