// The window's units, fonts and colours in one place, and the text conversions between the
// core's UTF-8 strings and Qt.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <string>
#include <string_view>

namespace nimbra::ui {

// The layout is given in twips: 15 twips are one pixel at 96 dpi.
constexpr int Px(int twips) {
    return twips / 15;
}
inline QRect TwipRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

inline const QColor kFormBackground{240, 240, 240};  // also the screenshot's transparent colour
inline const QColor kStatusText{128, 128, 128};
inline const QColor kGreyedValue{192, 192, 192};
inline const QColor kSelectedValue{255, 255, 192};
inline const QColor kPlainValue{255, 255, 255};
// Text colours of values outside their limits; both read well on white and light yellow.
inline const QColor kRedValue{200, 0, 0};
inline const QColor kAmberValue{200, 110, 0};

// Stand-ins for MS Sans Serif and Consolas, which Linux does not have.
QFont SansFont(double points, bool bold = false);
QFont MonoFont(double points);

inline QString ToQ(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string FromQ(const QString& text) {
    return text.toUtf8().toStdString();
}

// The user's decimal separator as the one byte the core's number form takes.
char DecimalSeparator();

// File names: the core takes the file system's bytes, which need not be UTF-8.
std::string ToPath(const QString& path);
QString FromPath(const std::string& path);

}  // namespace nimbra::ui
