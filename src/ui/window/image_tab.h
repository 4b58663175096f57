// The "image" tab: every picture the image writer wrote in List2, the latest non-zero chunk in
// Label4, and the picture of a clicked List2 line in Image1.
#pragma once

#include <QPixmap>
#include <QString>
#include <cstddef>

#include <memory>

#include "pictures/picture_assembler.h"
#include "telemetry/image_store.h"
#include "ui/window/form1_layout.h"

namespace nimbra::ui {

class PicturesView;

class ImageTab {
  public:
    ImageTab(ImageStore& images, PictureAssembler& pictures, const Form1Controls& controls);
    ~ImageTab();

    // Lists the pictures written since the last call, updates Label4 and the assembled
    // pictures. Returns a status text when a picture could not be written since then, else an
    // empty text.
    QString Refresh();

    // Writes the picture assembled so far now (as leaving the program does); returns the
    // status text of a failed write, else an empty text.
    QString Command2_Click();

    // Shows the picture file in Image1, scaled to fit with its aspect kept. A missing file or
    // one that is no picture leaves Image1 as it was and gives false.
    bool ShowPicture(const QString& path);

    PicturesView& Pictures() { return *pictures_; }

  private:
    QString RefreshFiles();

    ImageStore& images_;
    const Form1Controls& c_;
    std::size_t listed_ = 0;
    int failuresSeen_ = 0;
    std::unique_ptr<PicturesView> pictures_;
};

}  // namespace nimbra::ui
