// The "image" tab: the list of pictures written and the latest chunk shown.
#include "ui/window/image_tab.h"

#include <QImageReader>
#include <QLabel>
#include <QListWidget>

#include "ui/window/look.h"
#include "ui/window/pictures_view.h"

namespace nimbra::ui {

ImageTab::ImageTab(ImageStore& images, PictureAssembler& pictures, const Form1Controls& controls)
    : images_(images),
      c_(controls),
      failuresSeen_(images.FailedWrites),
      pictures_(std::make_unique<PicturesView>(pictures, controls)) {
    // A line is shown however it becomes selected: a click, the keyboard or an accessibility
    // client (which selects a line without clicking it). A click on the selected line, Enter
    // and a double click show it again.
    QObject::connect(c_.List2, &QListWidget::itemSelectionChanged, [this] {
        const QList<QListWidgetItem*> selected = c_.List2->selectedItems();
        if (!selected.isEmpty()) ShowPicture(selected.front()->text());
    });
    QObject::connect(c_.List2, &QListWidget::itemClicked,
                     [this](QListWidgetItem* item) { ShowPicture(item->text()); });
    QObject::connect(c_.List2, &QListWidget::itemActivated,
                     [this](QListWidgetItem* item) { ShowPicture(item->text()); });
}

ImageTab::~ImageTab() = default;

QString ImageTab::Refresh() {
    const QString pictures = pictures_->Refresh();
    const QString files = RefreshFiles();
    if (pictures.isEmpty()) return files;
    return files.isEmpty() ? pictures : files + "; " + pictures;
}

QString ImageTab::RefreshFiles() {
    const auto& written = images_.FilesWritten;
    for (; listed_ < written.size(); ++listed_)
        c_.List2->addItem(FromPath(written[listed_]));
    const int failures = images_.FailedWrites - failuresSeen_;
    failuresSeen_ = images_.FailedWrites;
    if (images_.LatestNonZeroChunk)
        c_.Label4->setText(QString::number(*images_.LatestNonZeroChunk));

    if (failures <= 0) return {};
    // A later successful write clears the core's last error; the count still tells.
    if (images_.LastWriteError.empty())
        return QStringLiteral("%1 picture file(s) could not be written").arg(failures);
    return "picture not written: " + FromPath(images_.LastWriteError);
}

QString ImageTab::Command2_Click() {
    const bool ok = images_.WriteCurrentPicture();
    Refresh();
    return ok ? QString() : "picture not written: " + FromPath(images_.LastWriteError);
}

bool ImageTab::ShowPicture(const QString& path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) return false;
    const QSize room = c_.Image1->contentsRect().size();
    c_.Image1->setPixmap(
        QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return true;
}

}  // namespace nimbra::ui
