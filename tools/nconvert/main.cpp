// nconvert: the screenshot converter shipped beside the window. Accepts the command line the
// window gives it, "-out png -transpcolor R G B -colors N -quiet -D <bmp>", and writes an 8-bit
// palette PNG with the given colour transparent beside each input picture.
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

#include "palette_image.h"

namespace {

constexpr int kUsageError = 2, kConversionError = 1;

struct Options {
    QString format;
    std::optional<QRgb> transparent;
    int colours = 256;
    bool quiet = false;
    bool deleteInput = false;
    QStringList inputs;
};

void Complain(const QString& message) {
    std::fprintf(stderr, "nconvert: %s\n", message.toLocal8Bit().constData());
}

bool ReadInt(const QStringList& args, int at, int low, int high, int& value) {
    if (at >= args.size()) return false;
    bool ok = false;
    value = args[at].toInt(&ok);
    return ok && value >= low && value <= high;
}

// Returns an error text, or nothing when the command line is good.
std::optional<QString> Parse(const QStringList& args, Options& o) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "-out") {
            if (++i >= args.size()) return "-out needs a format";
            o.format = args[i].toLower();
        } else if (a == "-transpcolor") {
            int r = 0, g = 0, b = 0;
            if (!ReadInt(args, i + 1, 0, 255, r) || !ReadInt(args, i + 2, 0, 255, g) ||
                !ReadInt(args, i + 3, 0, 255, b))
                return "-transpcolor needs three numbers from 0 to 255";
            o.transparent = qRgb(r, g, b);
            i += 3;
        } else if (a == "-colors") {
            if (!ReadInt(args, i + 1, 2, 256, o.colours))
                return "-colors needs a number from 2 to 256";
            ++i;
        } else if (a == "-quiet") {
            o.quiet = true;
        } else if (a == "-D") {
            o.deleteInput = true;
        } else if (a.startsWith('-') && a.size() > 1) {
            return "unknown option " + a;
        } else {
            o.inputs << a;
        }
    }
    if (o.format != "png")
        return o.format.isEmpty() ? "-out png is required" : "only -out png is supported";
    if (o.inputs.isEmpty()) return "no input file";
    return std::nullopt;
}

// The input path with the extension of its file name replaced by "png" (appended if it has none).
QString OutputPath(const QString& input) {
    const qsizetype slash = input.lastIndexOf('/');
    const qsizetype dot = input.lastIndexOf('.');
    return (dot > slash ? input.left(dot) : input) + ".png";
}

bool Convert(const QString& input, const Options& o) {
    QImageReader reader(input);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        Complain("cannot read " + input + ": " + reader.errorString());
        return false;
    }
    const QString output = OutputPath(input);
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly)) {
        Complain("cannot write " + output + ": " + file.errorString());
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(nconvert::ToPaletteImage(picture, o.colours, o.transparent))) {
        file.cancelWriting();
        Complain("cannot write " + output + ": " + writer.errorString());
        return false;
    }
    if (!file.commit()) {
        Complain("cannot write " + output + ": " + file.errorString());
        return false;
    }
    // The input is only deleted once its PNG is safely written, and never when they are one file.
    if (o.deleteInput && output != input && !QFile::remove(input)) {
        Complain("cannot delete " + input);
        return false;
    }
    if (!o.quiet)
        std::printf("Conversion of %s into %s: OK\n", input.toLocal8Bit().constData(),
                    output.toLocal8Bit().constData());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // No application object: QImage reads and writes BMP and PNG without one, so the converter
    // also runs where no display is available.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Options options;
    if (const auto error = Parse(args, options)) {
        Complain(*error);
        std::fprintf(stderr,
                     "usage: nconvert -out png [-transpcolor R G B] [-colors N] [-quiet] [-D] "
                     "file...\n");
        return kUsageError;
    }
    bool ok = true;
    for (const QString& input : options.inputs)
        ok = Convert(input, options) && ok;
    return ok ? 0 : kConversionError;
}
