/*
 * Paints tinted icons for a button and for a passive view, asking the theme functions for the
 * tinted image at each paint. The button's mouse handlers keep a pressed flag and request
 * repaints; painting then picks the image from the enabled state, that flag and the pointer's
 * position. Drag and drop events go to the forwarding helpers together with the drop delegate.
 */
#include "foundation/GVTemplateImageButton.h"

#include "foundation/GVNSViewAdditions.h"
#include "foundation/GVPaletteHighlightButton.h"
#include "foundation/GVTheme.h"
#include "foundation/KLNSViewAdditions.h"

#include <QPainter>

GVTemplateImageButton::GVTemplateImageButton(QWidget *parent) : ns::Button(parent) {
    registerForNotifications();
    setBordered(false);
}

void GVTemplateImageButton::awakeFromNib() {
    if (menu()) setSendActionOn(LeftMouseDownMask);
}

QImage GVTemplateImageButton::regularImage() const {
    return GVUnSelectedTemplateImageWithBaseImage(image(), klHiDPIScale(this));
}

QImage GVTemplateImageButton::disabledImage() const {
    return GVDisabledTemplateImageWithBaseImage(image(), klHiDPIScale(this));
}

QImage GVTemplateImageButton::mouseDownImage() const {
    return GVAccentedTemplateImageWithBaseImage(image(), klHiDPIScale(this));
}

void GVTemplateImageButton::mousePressEvent(QMouseEvent *event) {
    // Set before the base class handles the press, so the button already counts as pressed while
    // that runs.
    klMouseIsDown_ = true;
    update();
    ns::Button::mousePressEvent(event);
}

void GVTemplateImageButton::mouseMoveEvent(QMouseEvent *event) {
    ns::Button::mouseMoveEvent(event);
    // Dragging in or out of the button changes which image applies while the flag stays set, so
    // moves need a repaint.
    update();
}

void GVTemplateImageButton::mouseReleaseEvent(QMouseEvent *event) {
    ns::Button::mouseReleaseEvent(event);
    // Cleared after the base class has handled the release, so the flag still holds during that
    // call.
    klMouseIsDown_ = false;
    update();
}

void GVTemplateImageButton::paintEvent(QPaintEvent *) {
    if (image().isNull()) return;
    // Disabled wins over pressed, and a press with the pointer outside shows the resting image.
    const QImage icon = !isEnabled()                              ? disabledImage()
                        : klMouseIsDown_ && GVMouseIsInView(this) ? mouseDownImage()
                                                                  : regularImage();
    QPainter painter(this);
    GVDrawCenteredImage(painter, icon, rect());
}

void GVTemplateImageButton::dragEnterEvent(QDragEnterEvent *event) {
    GVForwardDragEnter(this, dropDelegate_, event);
}
void GVTemplateImageButton::dragLeaveEvent(QDragLeaveEvent *event) {
    GVForwardDragLeave(this, dropDelegate_, event);
}
void GVTemplateImageButton::dropEvent(QDropEvent *event) {
    GVForwardDrop(this, dropDelegate_, event);
}

GVTemplateImageView::GVTemplateImageView(QWidget *parent) : QWidget(parent) {}

void GVTemplateImageView::setImageName(const QString &name) {
    imageName_ = name;
    update();
}

void GVTemplateImageView::setTag(qint64 tag) {
    tag_ = tag;
    update();
}

void GVTemplateImageView::setTemplateDrawStyle(qint64 style) {
    templateDrawStyle_ = style;
    update();
}

QImage GVTemplateImageView::regularImage() const {
    return GVUnSelectedTemplateImageWithName(imageName_, klHiDPIScale(this));
}

double GVTemplateImageView::drawOpacity() const {
    // A tag that is not 0 replaces the style even when it has no fading of its own: tag 3 with
    // style 2 draws at full opacity.
    const qint64 style = tag_ != 0 ? tag_ : templateDrawStyle_;
    if (style == 2) return 0.5;
    if (style == 1) return KLIsDarkMode() ? 0.15 : 0.1;
    return 1;
}

void GVTemplateImageView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    GVDrawCenteredImage(painter, regularImage(), rect(), drawOpacity());
}
