// Picks the largest font, down from the box's own, in which its text fits.
#include "ui/window/fitted_text.h"

#include <QFontMetrics>
#include <QLineEdit>

namespace nimbra::ui {
namespace {

constexpr int kTextMargins = 2 * 2 + 2;  // QLineEdit's own margins and a pixel of cursor room
constexpr qreal kSmallest = 6;

void Fit(QLineEdit* box, const QFont& normal) {
    QFont font = normal;
    const int room = box->contentsRect().width() - kTextMargins;
    while (font.pointSizeF() > kSmallest &&
           QFontMetrics(font).horizontalAdvance(box->text()) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (box->font() != font) box->setFont(font);
    box->setToolTip(box->text());
}

}  // namespace

void KeepTextWhole(QLineEdit* box) {
    const QFont normal = box->font();
    QObject::connect(box, &QLineEdit::textChanged, box, [box, normal] {
        Fit(box, normal);
        box->setCursorPosition(0);
    });
}

}  // namespace nimbra::ui
