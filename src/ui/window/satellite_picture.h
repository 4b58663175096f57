// The picture of the satellite in the About window and the windows' icon: a small CubeSat with
// deployed solar panels and its antennas over the Earth's limb, drawn here, no image files.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace nimbra::ui {

QPixmap SatellitePicture(QSize size);
QIcon SatelliteIcon();

}  // namespace nimbra::ui
