// The assembled pictures on the image tab: the list newest first with state, the chunk map and
// its copied missing numbers, the picture shown, the img files a toggle away.
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "ui/window/chunk_map.h"
#include "ui/window/pictures_view.h"
#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

// Builds a 64×48 picture whose colours depend on seed and saves it as JPEG at quality 80.
// Different seeds give different byte arrays to split into chunks.
QByteArray Jpeg(int seed) {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y,
                                QColor((x * 4 + seed * 40) % 256, (y * 5) % 256,
                                       (x * y * 7919 + seed * 104729) % 251));
    QByteArray bytes;
    // The buffer writes into bytes, so save fills the array returned below.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

// A KISS capture sending `jpeg` in chunks from `time` on, one per second, leaving out `lost`.
QByteArray ImageKiss(const QByteArray& jpeg, const QString& time, QList<int> lost = {}) {
    // Inside a frame, C0 becomes DB DC and DB becomes DB DD, as KISS framing needs, so no payload
    // byte can be taken for a frame end.
    auto escaped = [](const QByteArray& frame) {
        QByteArray out;
        for (char c : frame) {
            if (c == '\xC0')
                out += "\xDB\xDC";
            else if (c == '\xDB')
                out += "\xDB\xDD";
            else
                out += c;
        }
        return out;
    };
    QByteArray out;
    // Rounds up to whole 128-byte chunks: 1000 bytes give 8 chunks, the last holding 104 bytes.
    const int count = static_cast<int>((jpeg.size() + 127) / 128);
    for (int n = 0; n < count; ++n) {
        // A lost chunk sends neither its time frame nor its data frame.
        if (lost.contains(n)) continue;
        // Chunk n is timed at second n after time: chunk 5 of "2026-12-12 21:04" reads "2026-12-12
        // 21:04:05".
        const QString at = QStringLiteral("%1:%2").arg(time).arg(n, 2, 10, QChar('0'));
        out += "\xC0\x09" + at.toLatin1() + "\xC0";
        // Bytes 4–5 hold the chunk number high byte first (chunk 300 gives 01, 2C) and the chunk
        // data starts at byte 6. A short last chunk leaves zeros behind it.
        QByteArray frame(138, '\0');
        frame[4] = static_cast<char>(n >> 8);
        frame[5] = static_cast<char>(n & 0xFF);
        const QByteArray chunk = jpeg.mid(n * 128, 128);
        frame.replace(6, chunk.size(), chunk);
        // The explicit length 2 keeps the NUL byte, which a plain literal would end at.
        out += QByteArray("\xC0\x00", 2) + escaped(frame) + "\xC0";
    }
    return out;
}

class PicturesTest : public QObject {
    Q_OBJECT

  private slots:
    void listedNewestFirstWithTheirChunkMap() {
        WindowUnderTest t;
        const QByteArray a = Jpeg(1), b = Jpeg(2);
        // chunksB is counted the same way ImageKiss counts chunks.
        const int chunksB = static_cast<int>((b.size() + 127) / 128);
        t.Write("pass.kss",
                ImageKiss(a, "2026-12-12 21:04") + ImageKiss(b, "2026-12-12 21:09", {7, 8}));
        t.window->LoadPaths({t.Path("pass.kss")});

        auto* list = t.Find<QListWidget>("PictureList");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(),
                 QStringLiteral("2026-12-12 21:09:00\n%1 of %2 chunks, missing 7-8")
                     .arg(chunksB - 2)
                     .arg(chunksB));
        QVERIFY(list->item(1)->text().endsWith(" chunks, complete"));
        QVERIFY(list->item(1)->text().startsWith("2026-12-12 21:04:00\n"));
        QVERIFY(!list->item(0)->icon().isNull());

        // The newest is selected: its map, its missing numbers, its picture.
        auto* map = t.Find<ChunkMap>("ChunkMap");
        // The map has one cell for every chunk of the newest picture, missing ones included.
        QCOMPARE(static_cast<int>(map->Chunks().size()), chunksB);
        QCOMPARE(map->ToolTipAt(map->CellCentre(7)), QStringLiteral("chunk 7: missing"));
        QCOMPARE(map->ToolTipAt(map->CellCentre(5)), QStringLiteral("chunk 5: received"));
        // A point outside every cell gives -1.
        QCOMPARE(map->ChunkAt(QPoint(-1, 0)), -1);
        QString copied;
        QPushButton* copy = t.Find<QPushButton>("CopyMissing");
        QVERIFY(copy->isEnabled());
        // Replacing the copy hook captures the text instead of using the system clipboard.
        t.window->ImagePictures().copyText = [&copied](const QString& text) { copied = text; };
        copy->click();
        QCOMPARE(copied, QStringLiteral("7-8"));
        QCOMPARE(
            t.Text4(),
            QStringLiteral("Copied the missing chunks of the picture of 2026-12-12 21:09:00: 7-8"));
        QVERIFY(!t.Find<QLabel>("PicturePreview")->pixmap().isNull());  // gaps and all

        // The older picture is complete, so there is nothing to copy and the button is disabled.
        list->setCurrentRow(1);
        QCOMPARE(static_cast<int>(map->Chunks().size()), static_cast<int>((a.size() + 127) / 128));
        QVERIFY(!copy->isEnabled());

        // Both written into the pictures folder, the whole one byte for byte.
        QFile whole(t.pictures.filePath("nimbra_20261212_210400.jpg"));
        // The file name comes from chunk 0's time, 21:04:00, so the whole picture is at
        // nimbra_20261212_210400.jpg.
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QCOMPARE(whole.readAll(), a);
        QVERIFY(QFileInfo::exists(t.pictures.filePath("nimbra_20261212_210900.jpg")));
    }

    void imgFilesAreAToggleAway() {
        WindowUnderTest t;
        t.window->LoadPaths({t.Copy("kiss_ts.kss", "a.kss")});
        auto* toggle = t.Find<QPushButton>("ImageFilesToggle");
        QVERIFY(!t.Find<QListWidget>("PictureList")->isHidden());
        QVERIFY(t.Find<QListWidget>("List2")->isHidden());
        toggle->click();
        QVERIFY(!t.Find<QListWidget>("List2")->isHidden());
        QVERIFY(!t.Find<QLabel>("Image1")->isHidden());
        QVERIFY(t.Find<QListWidget>("PictureList")->isHidden());
        QCOMPARE(t.Find<QListWidget>("List2")->count(), 1);
        QCOMPARE(t.Find<QLabel>("Label4")->text(), QStringLiteral("5"));
        toggle->click();
        QVERIFY(!t.Find<QListWidget>("PictureList")->isHidden());
    }

    // Chunks added to the state without any load still reach the list. QTRY_COMPARE keeps running
    // the event loop until the view has caught up.
    void liveChunksShowWithoutALoad() {
        WindowUnderTest t;
        const QByteArray a = Jpeg(3);
        auto& pictures = t.window->State().Pictures;
        pictures.AddChunk(0, std::string_view(a.constData(), 128), "2026-12-12 21:04:05");
        QTRY_COMPARE(t.Find<QListWidget>("PictureList")->count(), 1);
        pictures.AddChunk(2, std::string_view(a.constData() + 256, 128), "2026-12-12 21:04:07");
        // Chunks 0 and 2 arrived, so the map has three cells with the middle one missing.
        QTRY_COMPARE(t.Find<ChunkMap>("ChunkMap")->Chunks(),
                     (std::vector<bool>{true, false, true}));
    }

    // A regular file named blocker keeps the folder blocker/NIMBRA from being created. The first
    // load reports this, and the second load does not repeat it.
    void anUnwritableFolderIsSaidOnce() {
        WindowUnderTest t;
        t.Write("blocker", "a file");
        t.window->State().Pictures.SetFolder(ToPath(t.Path("blocker/NIMBRA")));
        t.Write("pass.kss", ImageKiss(Jpeg(1), "2026-12-12 21:04"));
        t.Write("pass2.kss", ImageKiss(Jpeg(2), "2026-12-12 21:09"));
        t.window->LoadPaths({t.Path("pass.kss")});
        QVERIFY2(t.Text4().contains("pictures not written: " + t.Path("blocker/NIMBRA")),
                 qPrintable(t.Text4()));
        t.window->LoadPaths({t.Path("pass2.kss")});
        QVERIFY2(!t.Text4().contains("pictures not written"), qPrintable(t.Text4()));
        QCOMPARE(t.Find<QListWidget>("PictureList")->count(), 2);  // assembly went on
    }
};

}  // namespace

std::unique_ptr<QObject> MakePicturesTest() {
    return std::make_unique<PicturesTest>();
}

}  // namespace nimbra::ui::test

#include "pictures_test.moc"
