#pragma once

#include "filterstack/GVZaredaAttributeViewController.h"

#include "cg/Image.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QMimeData;

// A well that shows an image and takes a new one from a drop (an image file or image data) or a
// paste, and gives it up to Delete or Backspace. Images are decoded with the program's image readers,
// so their size limits hold; data that is no image is refused and changes nothing. Main thread.
class GVZaredaImageWell : public QWidget {
    Q_OBJECT
public:
    explicit GVZaredaImageWell(QWidget *parent = nullptr);
    // The image shown (none for an empty well); setting it does not emit imageChanged.
    cg::ImageRef image() const { return image_; }
    void setImage(const cg::ImageRef &image);
    // The first image that the data holds (encoded bytes, an image, or local image files); none when
    // it holds none or the image is beyond the readers' limits.
    static cg::ImageRef imageFromMimeData(const QMimeData *data);
    // Takes the clipboard's image, as Ctrl+V does; false when it holds none.
    bool paste();

signals:
    // The user's change; a null image means the user removed it.
    void imageChanged(const cg::ImageRef &image);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    cg::ImageRef image_;
    QImage thumbnail_;
};

// The row of an image input other than the filter's source: an image well. An input without an image
// gets the filter's default image for it when the row loads (not an undo step); an image dropped,
// pasted or removed is one change through the layer, and removing one stores the default image.
class GVZaredaAttributeImageViewController : public GVZaredaAttributeViewController {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    QString className() const override { return QStringLiteral("GVZaredaAttributeImageViewController"); }
    void loadView() override;
    GVZaredaImageWell *imageView() const { return imageView_; }
    bool ignoreImageViewChange() const { return ignoreImageViewChange_; }

    // The largest side of the picture the well draws of the input (the input itself is kept whole).
    static constexpr int kThumbnailSide = 256;

private:
    void show(const QVariant &value);
    void imageViewDidChange(const cg::ImageRef &image);

    QPointer<GVZaredaImageWell> imageView_;
    bool ignoreImageViewChange_ = false;
};

// Registers the image row by class name.
void GVRegisterZaredaImageClass();
