// The image tab: written pictures listed, the latest non-zero chunk, the picture view, and the
// picture written once when the program is left.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "ui/window_test_support.h"

namespace nimbra::ui::test {
namespace {

void ClickLine(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    emit list->itemClicked(item);
}

class ImageTabTest : public QObject {
    Q_OBJECT

  private slots:
    void writtenPicturesAreListed() {
        WindowUnderTest t;
        t.window->LoadPaths({t.Copy("kiss_ts.kss", "a.kss")});  // chunks 0..5: writes img_000
        auto* list = t.Find<QListWidget>("List2");
        QCOMPARE(Lines(list), QStringList({t.Path("img_000.jpg")}));
        QCOMPARE(t.Find<QLabel>("Label4")->text(), QStringLiteral("5"));
        t.window->LoadPaths({t.Path("a.kss")});  // its chunk 0 writes the first picture
        QCOMPARE(Lines(list), QStringList({t.Path("img_000.jpg"), t.Path("img_001.jpg")}));
        QCOMPARE(QFileInfo(t.Path("img_001.jpg")).size(), 6 * 128);
    }

    void clickedLineShowsItsPictureScaledToFit() {
        WindowUnderTest t;
        t.window->LoadPaths({t.Copy("kiss_ts.kss", "a.kss")});
        QImage picture(400, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(t.Path("img_000.jpg"), "JPG"));

        auto* image = t.Find<QLabel>("Image1");
        auto* list = t.Find<QListWidget>("List2");
        ClickLine(list, 0);
        const QSize shown = image->pixmap().size();
        const QSize room = image->contentsRect().size();
        QCOMPARE(shown.width(), room.width());
        QCOMPARE(shown.height(), room.width() / 4);  // aspect 4:1 kept

        // Not a picture, then no file at all: the view keeps what it showed.
        const qint64 key = image->pixmap().cacheKey();
        t.Write("img_000.jpg", "no picture");
        ClickLine(list, 0);
        QCOMPARE(image->pixmap().cacheKey(), key);
        QFile::remove(t.Path("img_000.jpg"));
        ClickLine(list, 0);
        QCOMPARE(image->pixmap().cacheKey(), key);
    }

    void exitWritesThePictureOnce() {
        WindowUnderTest t;
        t.window->LoadPaths({t.Copy("kiss_ts.kss", "a.kss")});
        t.Trigger("MenuFileExit");
        t.window->close();  // the window goes too, without writing again
        QCOMPARE(t.ends, 1);
        QCOMPARE(t.window->State().Images.FilesWritten.size(), std::size_t{2});
        QCOMPARE(QFileInfo(t.Path("img_001.jpg")).size(), 6 * 128);
        QCOMPARE(t.Find<QListWidget>("List2")->count(), 2);
    }

    void closingWritesThePictureOnce() {
        WindowUnderTest t;
        t.window->show();
        t.window->close();
        QCOMPARE(t.ends, 1);
        QCOMPARE(t.window->State().Images.FilesWritten.size(), std::size_t{1});
        QCOMPARE(QFileInfo(t.Path("img_000.jpg")).size(), 128);  // an empty store: one zero chunk
    }

    void numberingGoesOnAfterAnEarlierRunsFiles() {
        // The window writes its img files into the current folder: start it in one that holds
        // an earlier run's pictures.
        WindowUnderTest earlier;
        earlier.Write("img_003.jpg", "earlier run");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(earlier.dir.path()));
        Form1 window(earlier.dir.path());
        QDir::setCurrent(before);
        QCOMPARE(window.State().Images.ImageFileNumber, 4);
    }

    void failedWriteIsReported() {
        WindowUnderTest t;
        t.window->State().Images.directory = ToPath(t.Path("missing-folder"));
        t.window->LoadPaths({t.Copy("kiss_ts.kss", "a.kss")});
        QVERIFY2(t.Text4().startsWith("picture not written: " + t.Path("missing-folder")),
                 qPrintable(t.Text4()));
        QCOMPARE(t.Find<QListWidget>("List2")->count(), 0);
    }
};

}  // namespace

std::unique_ptr<QObject> MakeImageTabTest() {
    return std::make_unique<ImageTabTest>();
}

}  // namespace nimbra::ui::test

#include "image_tab_test.moc"
