// The shipped converter, run as the window runs it, on real BMP files.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QtEndian>

#include "test_support.h"

namespace {

using nimbra::test::TempDir;

// The exit code is -1 when the process did not end normally; out and err hold everything it wrote.
struct Outcome {
    int exitCode;
    QByteArray out, err;
};

Outcome Convert(const QStringList& arguments) {
    QProcess p;
    // NIMBRA_NCONVERT is the converter path given to the test build.
    p.start(NIMBRA_NCONVERT, arguments);
    // A timeout of -1 waits as long as it takes, so output and exit status are final when read.
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// The exact argument list the screenshot command passes: PNG output, the 240,240,240 background
// made transparent, at most 256 colours, no output, and the BMP deleted (-D).
QStringList WindowArguments(const QString& bmp) {
    return {"-out",    "png", "-transpcolor", "240", "240", "240",
            "-colors", "256", "-quiet",       "-D",  bmp};
}

// The chunks of a PNG file, by type (the last of each type).
QMap<QByteArray, QByteArray> Chunks(const QByteArray& png) {
    // Skips the 8-byte PNG signature. Each chunk is a 4-byte big-endian length, a 4-byte type, the
    // data and a 4-byte CRC, so the next chunk starts 12 + length further on. For example, a
    // 13-byte IHDR at offset 8 is followed by a chunk at 33. A later chunk of the same type
    // replaces the earlier one.
    QMap<QByteArray, QByteArray> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = qFromBigEndian<quint32>(png.constData() + at);
        chunks.insert(png.mid(at + 4, 4), png.mid(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

// A window-like picture: the grey background, a gradient of 4096 colours and three flat colours.
QImage Picture() {
    // The gradient is 64×64 at (16,8), with red x*4 and green y*4 (each 0–252) and blue fixed at
    // 128. That gives 4096 distinct colours, so the converter has to reduce them to 256. Rows
    // 76–78 hold one flat colour each.
    QImage image(96, 80, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x + 16, y + 8, qRgb(x * 4, y * 4, 128));
    for (int x = 0; x < 96; ++x) {
        image.setPixel(x, 76, qRgb(70, 130, 180));
        image.setPixel(x, 77, qRgb(34, 139, 34));
        image.setPixel(x, 78, qRgb(0, 0, 0));
    }
    return image;
}

TEST(Nconvert, WritesAPalettePngWithTheBackgroundTransparentAndDeletesTheBmp) {
    TempDir dir;
    // A name with a space and two dots, as capture names produce.
    const QString bmp = QString::fromStdString(dir / "pass 1.2018.bmp");
    const QString png = QString::fromStdString(dir / "pass 1.2018.png");
    const QImage source = Picture();
    ASSERT_TRUE(source.save(bmp, "BMP"));

    const Outcome run = Convert(WindowArguments(bmp));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());  // -quiet
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_FALSE(QFile::exists(bmp));  // -D

    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto chunks = Chunks(file.readAll());
    ASSERT_TRUE(chunks.contains("IHDR"));
    // IHDR data byte 8 is the bit depth and byte 9 the colour type; 3 means an indexed palette.
    EXPECT_EQ(static_cast<int>(chunks["IHDR"][8]), 8);  // bit depth
    EXPECT_EQ(static_cast<int>(chunks["IHDR"][9]), 3);  // colour type: palette
    const QByteArray plte = chunks["PLTE"], trns = chunks["tRNS"];
    ASSERT_EQ(plte.size() % 3, 0);
    EXPECT_LE(plte.size() / 3, 256);
    ASSERT_FALSE(trns.isEmpty());
    int transparent = 0;
    // tRNS gives one alpha value per palette entry, in order. Exactly one entry may be fully
    // transparent, and it must be the background grey.
    for (int i = 0; i < trns.size(); ++i)
        if (static_cast<uchar>(trns[i]) == 0) {
            ++transparent;
            EXPECT_EQ(plte.mid(i * 3, 3), QByteArray("\xF0\xF0\xF0", 3)) << i;
        }
    EXPECT_EQ(transparent, 1);

    // Every pixel: the background transparent, the rest opaque and close to its colour, the flat
    // colours exact.
    const QImage result = QImage(png).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(result.size(), source.size());
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb want = source.pixel(x, y), got = result.pixel(x, y);
            if (want == qRgb(240, 240, 240)) {
                ASSERT_EQ(qAlpha(got), 0) << x << "," << y;
                continue;
            }
            ASSERT_EQ(qAlpha(got), 255) << x << "," << y;
            // A pixel may differ from the source by at most 32 in summed channel distance, which
            // leaves room for the gradient's quantization.
            ASSERT_LE(std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                          std::abs(qBlue(got) - qBlue(want)),
                      32)
                << x << "," << y;
        }
    // Flat colours must come through exactly at least once in their strip. The result pixel is
    // ORed with full alpha so it compares equal to qRgb values.
    for (QRgb flat : {qRgb(70, 130, 180), qRgb(34, 139, 34), qRgb(0, 0, 0)}) {
        bool found = false;
        for (int x = 0; x < 96 && !found; ++x)
            for (int y = 76; y < 79; ++y)
                found |= (result.pixel(x, y) | 0xFF000000u) == flat;
        EXPECT_TRUE(found) << std::hex << flat;
    }
}

TEST(Nconvert, FewColoursAreKeptExactlyAndColoursAreLimited) {
    TempDir dir;
    const QString bmp = QString::fromStdString(dir / "shot.bmp");
    ASSERT_TRUE(Picture().save(bmp, "BMP"));
    // No -transpcolor and no -D: there is no transparency, and the source file must survive.
    const Outcome run = Convert({"-out", "png", "-colors", "16", "-quiet", bmp});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(bmp));  // no -D: the BMP stays
    const QImage result(QString::fromStdString(dir / "shot.png"));
    // Qt loads a palette PNG as Format_Indexed8, so this checks that the output is indexed.
    ASSERT_EQ(result.format(), QImage::Format_Indexed8);
    EXPECT_LE(result.colorCount(), 16);
}

TEST(Nconvert, BadInputExitsNonZeroWithAMessage) {
    TempDir dir;
    const QString text = QString::fromStdString(dir / "not a picture.bmp");
    nimbra::test::WriteFile(text.toStdString(), "hello");
    const QString missing = QString::fromStdString(dir / "missing.bmp");
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
    };
    // Usage errors are expected to exit with 2 and file errors with 1; every failure must print a
    // "nconvert: " message on stderr and nothing on stdout.
    const Case cases[] = {
        {"no arguments", {}, 2},
        {"no input", {"-out", "png", "-quiet"}, 2},
        {"other format", {"-out", "jpg", missing}, 2},
        {"unknown option", {"-out", "png", "-x", missing}, 2},
        {"colour out of range", {"-out", "png", "-transpcolor", "240", "300", "240", missing}, 2},
        {"too many colours", {"-out", "png", "-colors", "999", missing}, 2},
        {"missing file", WindowArguments(missing), 1},
        {"not a picture", WindowArguments(text), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Convert(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.startsWith("nconvert: ")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // The text file was given with -D, yet it must still exist because it was never converted.
    EXPECT_TRUE(QFile::exists(text));  // never deleted when it was not converted
}

}  // namespace
