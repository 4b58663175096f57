// The assembled pictures on the image tab: a list newest first with time, chunk count and a
// state mark, the selected picture as far as it decodes, and its chunk map. A toggle brings
// back the img file list (List2) and its picture view (Image1).
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>
#include <functional>

#include "pictures/picture_assembler.h"
#include "ui/window/form1_layout.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace nimbra::ui {

class ChunkMap;

class PicturesView {
  public:
    PicturesView(PictureAssembler& pictures, const Form1Controls& controls);

    // Writes what changed and brings the list, the picture and the map up to date. Returns a
    // message the first time the pictures folder cannot be written, else an empty text.
    QString Refresh();

    // Shows the img files (true) or the assembled pictures (false).
    void ShowImageFiles(bool files);
    // Selects the picture at `row` of the list (0 is the newest).
    void Select(int row);
    // Copies the selected picture's missing chunk numbers ("17-19, 23") and says so on the
    // status line.
    void CopyMissing();

    // Where copied text goes; the system clipboard unless a test puts itself there.
    std::function<void(const QString&)> copyText;

    // "2026-12-12 21:04:05\n42 of 45 chunks, missing 3, 17-18"
    static QString LineText(const Picture& picture);

  private:
    void ShowSelected();

    PictureAssembler& pictures_;
    const Form1Controls& c_;
    QListWidget* list_;
    QLabel* preview_;
    ChunkMap* map_;
    QPushButton* copy_;
    QPushButton* toggle_;
    std::uint64_t shownRevision_ = ~std::uint64_t{0};
    bool errorReported_ = false;
    // Green: complete; amber: chunks missing; red: no start of the picture. Drawn once: a load
    // refreshes every picture's line several times.
    QIcon complete_, missing_, noStart_;
};

}  // namespace nimbra::ui
