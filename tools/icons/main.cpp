// nimbra-icons: draws the window's icon as PNG files for the desktop's icon theme.
// Usage: nimbra-icons OUTPUT_FOLDER SIZE...  writes OUTPUT_FOLDER/SIZExSIZE/apps/nimbra-decoder.png
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

#include "ui/window/satellite_picture.h"

int main(int argc, char** argv) {
    // Fewer than three arguments means the folder or every size is missing; exit code 2 marks a
    // usage error and 1 a failed write.
    if (argc < 3) {
        std::fprintf(stderr, "usage: nimbra-icons OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        // A bad size stops the run at once, but icons for sizes listed before it are already
        // written.
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "nimbra-icons: bad size %s\n", argv[i]);
            return 2;
        }
        // For example, root "out" and size 48 give "out/48x48/apps".
        const QString folder = root + QStringLiteral("/%1x%1/apps").arg(size);
        const QString file = folder + "/nimbra-decoder.png";
        // If the folder cannot be created, the icon is never drawn or saved.
        if (!QDir().mkpath(folder) || !nimbra::ui::SatelliteIconImage(size).save(file, "png")) {
            std::fprintf(stderr, "nimbra-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
