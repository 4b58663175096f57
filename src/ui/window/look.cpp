// The window's units, fonts, colours and text conversions.
#include "ui/window/look.h"

#include <QFile>
#include <QLocale>

namespace nimbra::ui {

QFont SansFont(double points, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont MonoFont(double points) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    return font;
}

char DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    // The core writes the separator as one byte into UTF-8 panel texts and 8-bit files alike.
    if (point.size() != 1 || point.at(0).unicode() > 0x7F) return '.';
    return static_cast<char>(point.at(0).unicode());
}

std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace nimbra::ui
