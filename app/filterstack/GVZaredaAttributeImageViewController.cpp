// The image row of the filter palette and its well.

#include "filterstack/GVZaredaAttributeImageViewController.h"
#include "filterstack/GVCIFilterAdditions.h"

#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIImage.h"
#include "foundation/GVActionLabel.h"
#include "io/ImageSource.h"
#include "io/Raster.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

// The well's 56 pixels plus the layout's margins of 3 above and 3 below.
constexpr int kRowHeight = 62;

// Takes only the first image of the data. Null means empty or unreadable bytes, and lets the
// caller try the next format.
cg::ImageRef decode(const QByteArray &bytes) {
    if (bytes.isEmpty()) return nullptr;
    const io::ImageSourceRef source = io::ImageSource::createWithData(bytes);
    return source ? source->createImageAtIndex(0) : nullptr;
}

} // namespace

// ---- Well ----

GVZaredaImageWell::GVZaredaImageWell(QWidget *parent) : QWidget(parent) {
    setAcceptDrops(true);
    // Delete, Backspace and paste arrive as key events, which need the focus; a click gives it,
    // the Tab key does not.
    setFocusPolicy(Qt::ClickFocus);
    setFixedSize(56, 56);
}

// Keeps the whole image for image() and a reduced copy for painting. The old copy is dropped
// first, so a null image or a failed conversion leaves the well blank.
void GVZaredaImageWell::setImage(const cg::ImageRef &image) {
    image_ = image;
    thumbnail_ = QImage();
    if (image_) {
        const QImage whole = image_->toQImage();
        constexpr int side = GVZaredaAttributeImageViewController::kThumbnailSide;
        // The longer side is brought down to 256 and never enlarged: 4000 by 3000 becomes 256 by
        // 192, while 100 by 50 stays as it is.
        if (!whole.isNull())
            thumbnail_ = whole.width() >= whole.height()
                             ? whole.scaledToWidth(std::min(side, whole.width()), Qt::SmoothTransformation)
                             : whole.scaledToHeight(std::min(side, whole.height()), Qt::SmoothTransformation);
    }
    update();
}

// Tries encoded bytes first, then an image Qt has already decoded, then files. A candidate that
// fails to decode does not end the search, so data with a broken image format can still succeed
// through its file.
cg::ImageRef GVZaredaImageWell::imageFromMimeData(const QMimeData *data) {
    if (!data) return nullptr;
    for (const QString &format : data->formats()) {
        if (!format.startsWith(QLatin1String("image/"))) continue;
        if (cg::ImageRef image = decode(data->data(format))) return image;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        // An image handed over already decoded still keeps within the readers' limits.
        if (!image.isNull() && io::checkRasterSize(image.width(), image.height(), 4, nullptr))
            return cg::Image::createFromQImage(image);
    }
    for (const QUrl &url : data->urls()) {
        // Web addresses, folders and missing files are passed over, so nothing is fetched from a
        // network address here.
        if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile()) continue;
        const io::ImageSourceRef source = io::ImageSource::createWithPath(url.toLocalFile());
        if (cg::ImageRef image = source ? source->createImageAtIndex(0) : nullptr) return image;
    }
    return nullptr;
}

// setImage() is silent, so the signal is emitted separately to tell the row of the user's change.
// A clipboard without a usable image leaves the well as it was.
bool GVZaredaImageWell::paste() {
    cg::ImageRef image = imageFromMimeData(QApplication::clipboard()->mimeData());
    if (!image) return false;
    setImage(image);
    emit imageChanged(image);
    return true;
}

void GVZaredaImageWell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The half-pixel inset keeps the one-pixel border inside the widget; in a 56 pixel well the
    // area is 55 by 55.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillRect(rect(), palette().base());
    if (!thumbnail_.isNull()) {
        // The picture fits the well, its sides kept in proportion.
        const QSizeF room = area.size() - QSizeF(6, 6);
        // The smaller ratio wins so that both sides fit. With 49 by 49 of room, a 256 by 192
        // thumbnail takes 49 / 256 and is drawn 49 by 36.75; a 10 by 10 one is enlarged 4.9 times.
        const double factor =
            std::min(room.width() / thumbnail_.width(), room.height() / thumbnail_.height());
        const QSizeF size = QSizeF(thumbnail_.size()) * factor;
        const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, thumbnail_);
    }
    painter.setPen(hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
    painter.drawRect(area);
}

// Delete on an empty well emits nothing, yet the key is still consumed and does not travel on to
// the parent widget. Keys the well has no use for go to QWidget.
void GVZaredaImageWell::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        if (image_) {
            setImage(nullptr);
            emit imageChanged(nullptr);
        }
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GVZaredaImageWell::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

// Looks only at the kinds of data on offer and decodes nothing while the drag is under way. A text
// file's URL is therefore accepted here and turned down in dropEvent().
void GVZaredaImageWell::dragEnterEvent(QDragEnterEvent *event) {
    const QMimeData *data = event->mimeData();
    bool maybe = data->hasImage() || data->hasUrls();
    for (const QString &format : data->formats())
        maybe = maybe || format.startsWith(QLatin1String("image/"));
    if (maybe) event->acceptProposedAction();
}

void GVZaredaImageWell::dropEvent(QDropEvent *event) {
    cg::ImageRef image = imageFromMimeData(event->mimeData());
    if (!image) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setImage(image);
    emit imageChanged(image);
}

// ---- Row ----

void GVZaredaAttributeImageViewController::loadView() {
    auto *row = new QWidget;
    row->setFixedHeight(kRowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(22, 3, 8, 3);
    layout->setSpacing(6);
    auto *title = new GVActionLabel(row);
    title->setFixedWidth(104);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    imageView_ = new GVZaredaImageWell(row);
    layout->addWidget(title);
    layout->addWidget(imageView_);
    layout->addStretch(1);
    view_ = row;
    attributeTitle_ = title;
    // The base fills in the title, so view_ and attributeTitle_ have to be set before this call.
    GVZaredaAttributeViewController::loadView();

    QVariant value = currentValue();
    auto filter = cifilter();
    if (filter && !value.value<ci::CIImagePtr>()) {
        // A missing image takes its default at once; it is how the filter looks, not a user's change.
        if (ci::CIImagePtr fallback = defaultInputImageForAttributeKey(*filter, attributeKey())) {
            // Written straight to the filter and before observeValue(), so this row's own observer
            // is not yet there to hear it; the value is read back for the show() below.
            filter->setValue(QVariant::fromValue(fallback), attributeKey());
            value = currentValue();
        }
    }
    show(value);
    observeValue([this](const QVariant &v) { show(v); });
    connect(imageView_, &GVZaredaImageWell::imageChanged, this,
            [this](const cg::ImageRef &image) { imageViewDidChange(image); });
}

// Renders the input to a bitmap for the well. A value that holds no image clears the well.
void GVZaredaAttributeImageViewController::show(const QVariant &value) {
    if (!imageView_) return;
    cg::ImageRef shown;
    const ci::CIImagePtr image = value.value<ci::CIImagePtr>();
    if (image) {
        // The area limit is 64 * 1024 * 1024 = 67,108,864: 8192 by 8192 is exactly that and is
        // drawn, while 10000 by 8000 makes 80,000,000 and leaves the well empty.
        const QRectF extent = image->extent();
        // Only a bounded picture can be drawn; an endless one (a generator) is shown empty.
        if (!extent.isEmpty() && std::isfinite(extent.width()) && std::isfinite(extent.height()) &&
            extent.width() * extent.height() <= 64.0 * 1024 * 1024)
            shown = ci::CIContext::context()->createCGImage(image, extent);
    }
    // Marks the update as the row's own, so that a change signalled while it lasts is not written
    // back to the filter.
    ignoreImageViewChange_ = true;
    imageView_->setImage(shown);
    ignoreImageViewChange_ = false;
}

// Carries the user's change from the well to the filter; a null image, meaning removal, is
// replaced by the filter's default.
void GVZaredaAttributeImageViewController::imageViewDidChange(const cg::ImageRef &image) {
    if (ignoreImageViewChange_) return;
    ci::CIImagePtr value = image ? ci::CIImage::imageWithCGImage(image) : nullptr;
    if (!value) {
        auto filter = cifilter();
        value = filter ? defaultInputImageForAttributeKey(*filter, attributeKey()) : nullptr;
    }
    // With no filter or no default there is nothing to write, and show() puts the stored image
    // back into the well the user has just emptied.
    if (value) writeValue(QVariant::fromValue(value));
    // A refused change (a locked layer) leaves the well showing the stored image.
    show(currentValue());
}

void GVRegisterZaredaImageClass() {
    GVZaredaAttributeViewController::registerClass(
        QStringLiteral("GVZaredaAttributeImageViewController"), [](const QVariantMap &a, const QString &k) {
            return std::unique_ptr<GVZaredaAttributeViewController>(
                new GVZaredaAttributeImageViewController(a, k));
        });
}
