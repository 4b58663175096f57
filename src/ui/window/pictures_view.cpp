// Builds the pictures view beside the classic image controls and keeps it in step with the
// assembler.
#include "ui/window/pictures_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "ui/window/chunk_map.h"
#include "ui/window/look.h"

namespace nimbra::ui {
namespace {

// A 12 x 12 transparent pixmap, the size set on the list, holding an antialiased filled circle of
// diameter 10 inset by one pixel, so its smoothed edge is not clipped.
QIcon Mark(const QColor& colour) {
    QPixmap mark(12, 12);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(mark);
}

}  // namespace

// The new widgets get no layout. They are placed absolutely on Image1's page, measured from the
// geometry of Image1 and List2, so they share the area those two controls occupy.
PicturesView::PicturesView(PictureAssembler& pictures, const Form1Controls& controls)
    : pictures_(pictures),
      c_(controls),
      complete_(Mark(QColor(0x2e, 0x9d, 0x4a))),
      missing_(Mark(QColor(0xe0, 0x9a, 0x1a))),
      noStart_(Mark(QColor(0xd2, 0x3c, 0x32))) {
    QWidget* page = c_.Image1->parentWidget();
    const int left = c_.Image1->x(), top = c_.Image1->y();
    const int right = c_.List2->geometry().right();
    const int upper = c_.List2->height();  // the list column's height, above toggle and Label4
    const int bottom = c_.Image1->geometry().bottom();

    list_ = new QListWidget(page);
    list_->setObjectName("PictureList");
    list_->setAccessibleName(QStringLiteral("pictures"));
    // The list is 250 wide. The preview starts 6 pixels to its right and ends on List2's right
    // edge: QRect::right() is x + width - 1, so the width is right - (left + 256) + 1 = right -
    // left - 255.
    list_->setGeometry(left, top, 250, upper);
    list_->setIconSize(QSize(12, 12));

    preview_ = new QLabel(page);
    preview_->setObjectName("PicturePreview");
    preview_->setAccessibleName(QStringLiteral("picture"));
    preview_->setFrameStyle(QFrame::Box | QFrame::Plain);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setGeometry(left + 256, top, right - left - 255, upper);

    // The chunk map sits 4 pixels below the list row and ends on Image1's bottom edge, which gives
    // a height of bottom - mapTop + 1.
    const int mapTop = top + upper + 4;
    map_ = new ChunkMap(page);
    map_->setObjectName("ChunkMap");
    map_->setGeometry(left, mapTop, 490, bottom - mapTop + 1);

    copy_ = new QPushButton(QStringLiteral("Copy missing"), page);
    copy_->setObjectName("CopyMissing");
    copy_->setToolTip(QStringLiteral("Copy the missing chunk numbers, to ask other stations"));
    // Starts 6 pixels right of the 490-wide map and ends on Image1's right edge, by the same +1
    // arithmetic.
    copy_->setGeometry(left + 496, mapTop, c_.Image1->geometry().right() - left - 495, 22);

    toggle_ = new QPushButton(QStringLiteral("img files"), page);
    toggle_->setObjectName("ImageFilesToggle");
    toggle_->setCheckable(true);
    toggle_->setToolTip(QStringLiteral("Switch between the assembled pictures and the img files"));
    // Sits in List2's column, on the map's row.
    toggle_->setGeometry(c_.List2->x(), mapTop, c_.List2->width(), 22);

    copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    // Every change of the current row, from the mouse, the keyboard or Select, redraws the map and
    // the preview.
    QObject::connect(list_, &QListWidget::currentRowChanged, [this](int) { ShowSelected(); });
    // An accessibility client selects a line without making it the current one.
    QObject::connect(list_, &QListWidget::itemSelectionChanged, [this] {
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        if (!selected.isEmpty() && selected.front() != list_->currentItem())
            list_->setCurrentItem(selected.front());
    });
    QObject::connect(copy_, &QPushButton::clicked, [this] { CopyMissing(); });
    QObject::connect(toggle_, &QPushButton::toggled, [this](bool on) { ShowImageFiles(on); });
    // The view starts on the assembled pictures, with Image1 and List2 hidden.
    ShowImageFiles(false);

    // Chunks may come from elsewhere than a load (live reception): look for news now and then.
    auto* poll = new QTimer(list_);
    QObject::connect(poll, &QTimer::timeout, [this] { Refresh(); });
    poll->start(1000);
}

QString PicturesView::LineText(const Picture& p) {
    return ToQ(p.TimeText()) + '\n' + ToQ(p.Summary());
}

// The guard on setChecked ends the loop. setChecked emits toggled, which calls back into this
// method; in that call isChecked already equals `files`, so it does not set the button again.
void PicturesView::ShowImageFiles(bool files) {
    for (QWidget* w : {static_cast<QWidget*>(c_.Image1), static_cast<QWidget*>(c_.List2)})
        w->setVisible(files);
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(preview_),
                       static_cast<QWidget*>(map_), static_cast<QWidget*>(copy_)})
        w->setVisible(!files);
    toggle_->setText(files ? QStringLiteral("pictures") : QStringLiteral("img files"));
    if (toggle_->isChecked() != files) toggle_->setChecked(files);
}

// Flush runs on every call. The write error is reported only once (errorReported_), and its
// message is still returned when the early return below fires. shownRevision_ starts at the
// largest value, so the first call rebuilds the list for any smaller revision.
QString PicturesView::Refresh() {
    pictures_.Flush();
    QString problem;
    if (!pictures_.WriteError().empty() && !errorReported_) {
        errorReported_ = true;
        problem = "pictures not written: " + FromPath(pictures_.WriteError());
    }
    if (pictures_.Revision() == shownRevision_) return problem;
    shownRevision_ = pictures_.Revision();

    // Newest first: row r shows picture count - 1 - r. The selection stays on its picture.
    const auto& all = pictures_.Pictures();
    const int count = static_cast<int>(all.size());
    // Turns the current row into a picture index using the old row count. With 5 rows, row 1 is
    // picture 3.
    const int selected = list_->currentRow() < 0 ? -1 : list_->count() - 1 - list_->currentRow();
    // Stops currentRowChanged from calling ShowSelected for every inserted row and every restored
    // row; ShowSelected runs once, at the end.
    const QSignalBlocker quiet(list_);
    // New rows go in at the top. The loop below then rewrites each row from its picture.
    while (list_->count() < count)
        list_->insertItem(0, QString());
    for (int i = 0; i < count; ++i) {
        const Picture& p = all[static_cast<std::size_t>(i)];
        QListWidgetItem* item = list_->item(count - 1 - i);
        const QString line = LineText(p);
        if (item->text() != line) item->setText(line);
        const QIcon& mark = p.Complete() ? complete_ : p.HasStart() ? missing_ : noStart_;
        // Comparing cache keys works because the three icons are made once, in the constructor.
        if (item->icon().cacheKey() != mark.cacheKey()) item->setIcon(mark);
        QString tip = line;
        // Chunks numbered above the last valid one are only counted, so the tooltip is the only
        // place where they show.
        if (p.outOfRange > 0)
            tip += QStringLiteral("\n%1 chunk(s) numbered above %2 not placed")
                       .arg(p.outOfRange)
                       .arg(Picture::kLastChunk);
        if (const std::string path = pictures_.PathOf(p); !path.empty())
            tip += '\n' + FromPath(path);
        if (item->toolTip() != tip) item->setToolTip(tip);
    }
    // Picture 3 with 7 pictures now comes back as row 7 - 1 - 3 = 3. When no row was current, the
    // newest picture (row 0) is selected.
    list_->setCurrentRow(selected < 0 ? 0 : count - 1 - selected);
    ShowSelected();
    return problem;
}

void PicturesView::Select(int row) {
    list_->setCurrentRow(row);
}

// The same mapping as Refresh: row r is picture count - 1 - r. A row outside the list empties the
// map and the preview.
void PicturesView::ShowSelected() {
    const int row = list_->currentRow();
    const auto& all = pictures_.Pictures();
    if (row < 0 || row >= static_cast<int>(all.size())) {
        map_->SetChunks({});
        preview_->clear();
        return;
    }
    const Picture& p = all[all.size() - 1 - static_cast<std::size_t>(row)];
    // One flag per expected chunk, set for each chunk number the picture holds.
    std::vector<bool> received(static_cast<std::size_t>(p.Expected()), false);
    for (const auto& [number, bytes] : p.chunks)
        received[static_cast<std::size_t>(number)] = true;
    map_->SetChunks(std::move(received));
    // With nothing missing there is nothing to copy, so the button is disabled.
    copy_->setEnabled(!p.Missing().empty());

    // As far as it decodes: the zero-filled gaps included.
    const std::string bytes = p.Bytes();
    // The assembled bytes are parsed as JPEG.
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                          static_cast<int>(bytes.size()), "JPG");
    if (image.isNull()) {
        // Drops any earlier picture, so the text replaces it.
        preview_->setPixmap(QPixmap());
        preview_->setText(QStringLiteral("not decodable yet"));
        return;
    }
    // Scaled into the label's contents rectangle, keeping the aspect ratio.
    preview_->setPixmap(QPixmap::fromImage(image.scaled(
        preview_->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Copies the text of the map, which ShowSelected filled for the current row. Nothing happens when
// that text is empty or when no copy function is set.
void PicturesView::CopyMissing() {
    const QString text = map_->MissingText();
    if (text.isEmpty() || !copyText) return;
    copyText(text);
    // The clipboard shows nothing by itself: the status line says what it now holds.
    const int row = list_->currentRow();
    const auto& all = pictures_.Pictures();
    const QString picture =
        row >= 0 && row < static_cast<int>(all.size())
            ? ToQ(all[all.size() - 1 - static_cast<std::size_t>(row)].TimeText())
            : QString();
    c_.Text4->setText(
        QStringLiteral("Copied the missing chunks of the picture of %1: %2").arg(picture, text));
}

}  // namespace nimbra::ui
