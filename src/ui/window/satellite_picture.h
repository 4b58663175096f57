// The picture of the satellite in the About window and the windows' icon: a small CubeSat with
// deployed solar panels and its antennas over the Earth's limb, drawn here, no image files.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace nimbra::ui {

QPixmap SatellitePicture(QSize size);
QIcon SatelliteIcon();
// The icon's drawing on a transparent square of size x size pixels; needs no display, so the
// build draws the installed PNG icons with it.
QImage SatelliteIconImage(int size);

}  // namespace nimbra::ui
