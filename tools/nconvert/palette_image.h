// Reduces a picture to an 8-bit palette of at most a given number of colours, with one colour
// made fully transparent, for the screenshot's PNG.
#pragma once

#include <QImage>

#include <optional>

namespace nconvert {

// Median cut over the picture's own colours (a picture with few enough colours keeps them
// exactly). Pixels of exactly `transparent` get palette entry 0 with alpha 0, and no other pixel
// is mapped to it; the transparent entry counts towards `maxColours` (2 to 256).
QImage ToPaletteImage(const QImage& source, int maxColours, std::optional<QRgb> transparent);

}  // namespace nconvert
