// The gradient editor view: drawing the strip and its handles, moving, adding, copying and deleting
// stops, colour focus, drops and dragging the gradient out. Every edit reaches the owner as a copy of
// the whole model; the view registers no undo.

#include "color/GVGradientPreview.h"
#include "color/GVColorDrag.h"
#include "color/GVColorPickerController.h"
#include "color/GVDuoColorWell.h"
#include "color/GVGradientPresetGridView.h"

#include "canvas/GVCursorBubble.h"
#include "cg/BitmapContext.h"
#include "cg/Image.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/NSCursorAdditions.h"
#include "ns/ColorPanel.h"
#include "ns/UserDefaults.h"
#include "ns/View.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// One starter serves all previews in the process. It begins empty, and beginPreviewDrag then runs
// a real QDrag; setDragStarter puts a replacement here.
GVGradientPreview::DragStarter &dragStarter() {
    static GVGradientPreview::DragStarter starter;
    return starter;
}

// The model drawn into an image of the size in points at the scale: the swatch (radial or linear
// by the model's type) or the model over the whole image.
QImage drawnGradient(const GVGradientConfig &config, QSizeF size, double scale, bool swatch) {
    // Sizes are rounded up to whole pixels and kept at 1 or more, so a fractional scale loses no
    // edge: 33 points at 1.5 give 49.5, hence 50 pixels.
    const size_t w = size_t(std::max(1.0, std::ceil(size.width() * scale)));
    const size_t h = size_t(std::max(1.0, std::ceil(size.height() * scale)));
    const auto format = cg::BitmapFormat::make(
        w, h, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault, cg::ColorSpace::sRGB());
    auto context = cg::BitmapContext::create(format, nullptr);
    if (!context) return {};
    // The context is scaled so that the model draws in points, and the image later gets the same
    // ratio, so callers give sizes in points throughout. A failure on the way returns a null
    // image, for which QPainter draws nothing.
    context->scaleCTM(scale, scale);
    if (swatch)
        config.drawInSwatchRect(*context, QRectF(QPointF(0, 0), size));
    else
        config.drawInBounds(*context, QRectF(QPointF(0, 0), size), nullptr, nullptr, false);
    const cg::ImageRef image = context->createImage();
    if (!image) return {};
    QImage picture = image->toQImage();
    picture.setDevicePixelRatio(scale);
    return picture;
}

// The checkerboard behind the strip: 10-point squares in the canvas's checkerboard colours.
void drawCheckerboard(QPainter &painter, const QRectF &rect, bool dark) {
    const QColor light = dark ? QColor(0x66, 0x66, 0x66) : QColor(0xff, 0xff, 0xff);
    const QColor shade = dark ? QColor(0x44, 0x44, 0x44) : QColor(0xcc, 0xcc, 0xcc);
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, light);
    const double square = 10;
    // Squares are centred at (6, 6) of the strip, as the canvas's checkerboard is.
    const double x0 = rect.x() - 4, y0 = rect.y() - 4;
    // The pattern starts 4 points outside the rectangle and is clipped, so the first row and
    // column show 6 points. For a strip at x = 15 the columns begin at 11, 21 and 31. Squares
    // whose column and row numbers add up to an odd number get the shade; rounding keeps those
    // numbers whole.
    for (double y = y0; y < rect.bottom(); y += square)
        for (double x = x0; x < rect.right(); x += square)
            if ((int(std::lround((x - x0) / square)) + int(std::lround((y - y0) / square))) % 2)
                painter.fillRect(QRectF(x, y, square, square), shade);
    painter.restore();
}

} // namespace

GVGradientPreview::GVGradientPreview(QWidget *parent) : GVAwesomeView(parent) {
    // Its rectangles are in widget coordinates, as everything else of the view.
    ns::setFlipped(this, true);
    setAcceptDrops(true);
    // Moves must arrive with no button down too, because mouseMoveEvent picks the cursor for the
    // handle or strip under the pointer.
    setMouseTracking(true);
    setMinimumHeight(kPreferredHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The callbacks below are held outside the view, so they capture a guarded pointer that turns
    // null when the view is destroyed, and test it before use.
    QPointer<GVGradientPreview> self(this);
    defaultsToken_ = ns::UserDefaults::standardUserDefaults().addObserverForKey(
        QStringLiteral("gradientType"), [self](const QVariant &, const QVariant &) {
            if (!self) return;
            self->update();
            self->invalidateCursorRects();
        });
    auto &center = ns::NotificationCenter::defaultCenter();
    observers_.emplace_back(center, center.addObserverForName(GVColorWellsShouldDeactivateNotification,
                                                              nullptr, [self](const ns::Notification &) {
                                                                  if (self) self->deactivateColorFocus();
                                                              }));
    observers_.emplace_back(
        center, center.addObserverForName(QStringLiteral("NSWindowDidOrderOffScreenNotification"), nullptr,
                                          [self](const ns::Notification &note) {
                                              if (!self || !ns::ColorPanel::sharedColorPanelExists()) return;
                                              if (note.object() == ns::ColorPanel::sharedColorPanel())
                                                  self->deactivateColorFocus();
                                          }));
}

GVGradientPreview::~GVGradientPreview() {
    if (defaultsToken_) ns::UserDefaults::standardUserDefaults().removeObserver(defaultsToken_);
    // If the view goes away while a stop is dragged out, the cursor pushed in dragStopTo is still
    // on the stack and has to be popped here.
    if (cursorPushed_) ns::Cursor::pop();
}

void GVGradientPreview::setDragStarter(DragStarter starter) {
    dragStarter() = std::move(starter);
}

GVColorPickerController *GVGradientPreview::picker() const {
    return picker_;
}

// ---- Model ----

void GVGradientPreview::setGradientConfig(const GVGradientConfigPtr &config) {
    // The comparison is by pointer, so setting the same object again does nothing, even if its
    // contents changed. A new one is kept as it is, not copied: the start and end points set below
    // change the caller's object.
    if (config == gradientConfig_) return;
    gradientConfig_ = config;
    if (gradientConfig_) {
        gradientConfig_->setStartPoint(QPointF(1, 0));
        gradientConfig_->setEndPoint(QPointF(previewFrame().width() - 2, 0));
    }
    update();
    invalidateCursorRects();
    // The owner decides whether colour changes go on reaching the focused stop of the new model;
    // without an owner the focus ends.
    focusOnTakingColor_ = delegate_ && delegate_->gradientPreviewShouldContinueFocusingColorChanges(this);
}

void GVGradientPreview::setForcedGradientType(int type) {
    // A negative type forces nothing and lets the "gradientType" user default decide; see
    // computedGradientType.
    forcedGradientType_ = type;
    update();
}

int GVGradientPreview::computedGradientType() const {
    if (forcedGradientType_ >= 0) return forcedGradientType_;
    return int(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("gradientType")));
}

void GVGradientPreview::makeDefaultModelIfNeeded() {
    if (gradientConfig_) return;
    // The first draw shows the tool colours without telling the owner.
    auto config = GVGradientConfig::gradientConfig();
    // Without a delegate the model runs from black at 0 to white at 1. No end point is set here,
    // since paintEvent sets it before each drawing.
    config->addColor(delegate_ ? delegate_->gradientPreviewBackColor() : cg::Color::gray(1, 1), 1);
    config->addColor(delegate_ ? delegate_->gradientPreviewFrontColor() : cg::Color::gray(0, 1), 0);
    config->setStartPoint(QPointF(1, 0));
    gradientConfig_ = config;
}

// A location outside 0 to 1 is clamped, so 1.3 becomes 1. An index outside the list changes
// nothing and sends nothing to the owner. dragStopTo passes the same index move after move, so the
// index has to stay with its stop while it is dragged.
void GVGradientPreview::moveColorAtIndex(long index, double location) {
    if (!gradientConfig_) return;
    std::vector<double> locations = gradientConfig_->locations();
    if (index < 0 || size_t(index) >= locations.size()) return;
    locations[size_t(index)] = std::clamp(location, 0.0, 1.0);
    gradientConfig_->setLocations(std::move(locations));
    updateSelectedGraphicsWithGradient();
}

void GVGradientPreview::setColorAtIndex(long index, const cg::Color &color) {
    if (!gradientConfig_) return;
    std::vector<cg::Color> colors = gradientConfig_->colors();
    // The focused index is -1 after deactivateColorFocus, so a colour arriving with it is refused
    // here.
    if (index < 0 || size_t(index) >= colors.size()) return;
    colors[size_t(index)] = color;
    gradientConfig_->setColors(std::move(colors));
    updateSelectedGraphicsWithGradient();
}

void GVGradientPreview::updateSelectedGraphicsWithGradient() {
    if (delegate_ && gradientConfig_)
        delegate_->gradientPreviewDidChangeWithGradientConfig(gradientConfig_->copy());
}

void GVGradientPreview::changeColor(const cg::Color &color) {
    // A picker or panel may still send colours after the view is hidden or out of its window. The
    // focus is then dropped, so that later colours don't alter a stop nobody sees.
    if (!window() || !isVisible()) {
        focusOnTakingColor_ = false;
        return;
    }
    if (!focusOnTakingColor_ || !color.isValid()) return;
    cg::ColorSpaceRef space = delegate_ ? delegate_->gradientPreviewDocumentColorSpace() : nullptr;
    cg::Color matched = color;
    // Only colours of four components are converted to the document's space. Others, and those
    // whose conversion fails, are stored as they came.
    if (space && color.numberOfComponents() == 4) {
        const cg::Color converted = color.convertedTo(space);
        if (converted.isValid()) matched = converted;
    }
    setColorAtIndex(focusedGradientIndex_, matched);
    update();
}

void GVGradientPreview::deactivateColorFocus() {
    // update() only schedules a paint, so the mark is drawn, or left out, by the values set after
    // this line.
    if (focusOnTakingColor_) update();
    focusOnTakingColor_ = false;
    focusedGradientIndex_ = -1;
}

// ---- Geometry ----

QRectF GVGradientPreview::previewFrame() const {
    // The strip leaves 15 points on the left and 13 on the right for handles that overhang its
    // ends. A 228-point view has a strip from x = 15 to 215. Below 28 points the width turns
    // negative, so code that divides by it must check first.
    return QRectF(15, 0, width() - 28, 40);
}

QRectF GVGradientPreview::boundsForControlAtLocation(double location) const {
    const QRectF P = previewFrame();
    // The handle is 8 points wide, centred half a point right of its place on the strip. In a
    // 228-point view, location 0.5 gives 100 + 0.5 + 15 - 4 = 111.5, so the centre is at 115.5.
    double x = std::floor(P.width() * location) + 0.5 + P.x() - 4;
    // The last stop moves one point left so that its centre, 214.5 in a 228-point view, stays
    // inside the strip's end at 215. The exact comparison works because moveColorAtIndex clamps to
    // exactly 1.
    if (location == 1) x -= 1;
    return QRectF(x, height() - 15, 8, 11.5);
}

QRectF GVGradientPreview::hitRectForControlAtLocation(double location) const {
    const QRectF r = boundsForControlAtLocation(location);
    // The target is a little larger than the handle: one point on each side, two above, and four
    // below, which takes it to the view's bottom edge.
    return QRectF(r.x() - 1, r.y() - 2, r.width() + 2, r.height() + 6);
}

double GVGradientPreview::stripLocationForX(double x) const {
    // Where the strip shows that x, so that a new stop's handle sits under the pointer; beyond the
    // strip's ends, the end.
    const QRectF P = previewFrame();
    return P.width() > 0 ? std::clamp((x - P.x()) / P.width(), 0.0, 1.0) : 0;
}

QRectF GVGradientPreview::addStripFrame() const {
    const QRectF P = previewFrame();
    return QRectF(P.x(), P.bottom(), P.width(), 10);
}

void GVGradientPreview::resizeEvent(QResizeEvent *event) {
    GVAwesomeView::resizeEvent(event);
    if (gradientConfig_) gradientConfig_->setEndPoint(QPointF(previewFrame().width() - 2, 0));
    invalidateCursorRects();
}

// ---- Cursor rectangles ----

void GVGradientPreview::resetCursorRects() {
    GVAwesomeView::resetCursorRects();
    if (gradientConfig_) {
        const std::vector<double> locations = gradientConfig_->locations();
        // The last stop first: where handles overlap the higher-numbered one wins.
        for (long i = long(locations.size()) - 1; i >= 0; --i) {
            QPointer<GVGradientPreview> self(this);
            addCursorRect(hitRectForControlAtLocation(locations[size_t(i)]),
                          std::make_shared<ns::Cursor>(QCursor(Qt::SizeHorCursor)),
                          [self, i](QWidget *, QMouseEvent *event) {
                              if (!self) return;
                              // Pressing a stop other than the one taking colours ends the colour
                              // focus, so an open picker doesn't recolour the newly pressed stop.
                              // Pressing the focused stop again keeps it. The index is captured
                              // when the rectangles are built, so they must be invalidated
                              // whenever stops are added or removed.
                              if (!self->focusOnTakingColor_ || self->focusedGradientIndex_ != i) {
                                  self->focusOnTakingColor_ = false;
                                  self->focusedGradientIndex_ = i;
                              }
                              self->beginMovingColorAtIndex(self->focusedGradientIndex_, event);
                          });
        }
    }
    QPointer<GVGradientPreview> self(this);
    // The add strip goes in after the handles. Where they overlap the earlier entry wins, so a
    // press there moves the stop and adds none.
    addCursorRect(addStripFrame(), std::make_shared<ns::Cursor>(QCursor(Qt::DragCopyCursor)),
                  [self](QWidget *, QMouseEvent *event) {
                      if (self) self->beginColorAddWithEvent(event);
                  });
}

// ---- Mouse ----

void GVGradientPreview::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        GVAwesomeView::mousePressEvent(event);
        return;
    }
    inMouseDown_ = true;
    makeDefaultModelIfNeeded();
    cursorRectEntries(); // rebuilt when stale
    // Handles and the add strip get the press first. Only a press they leave alone, inside the
    // strip, may become a drag of the whole gradient, and only once the pointer has moved far
    // enough.
    if (!executeCursorRectForEvent(event) && previewFrame().contains(event->position())) {
        previewPress_ = true;
        pressPoint_ = event->position();
    }
    update();
}

void GVGradientPreview::mouseDoubleClickEvent(QMouseEvent *event) {
    // The second press of a double click starts a drag like any press, but its release opens nothing.
    mousePressEvent(event);
    if (stopDrag_) stopDrag_->clickCount = 2;
}

void GVGradientPreview::beginMovingColorAtIndex(long index, QMouseEvent *event) {
    if (!gradientConfig_ || !event) return;
    update();
    const std::vector<double> locations = gradientConfig_->locations();
    const std::vector<cg::Color> colors = gradientConfig_->colors();
    if (index < 0 || size_t(index) >= locations.size() || size_t(index) >= colors.size()) return;
    StopDrag drag;
    // The count is taken before Alt adds its copy, so the copy made in a two-stop gradient can't
    // be dragged out. A stop from beginColorAddWithEvent is already in the model and does count.
    drag.countAtStart = long(locations.size());
    const double L0 = locations[size_t(index)];
    drag.color = colors[size_t(index)];
    drag.index = index;
    // The added copy may get any index, so both the drag and the focus follow the index that
    // addColor returns.
    if (event->modifiers() & Qt::AltModifier) {
        // Alt leaves the stop where it is and drags a copy.
        drag.index = gradientConfig_->addColor(drag.color, L0);
        focusedGradientIndex_ = drag.index;
        updateSelectedGraphicsWithGradient();
    }
    const QRectF handle = boundsForControlAtLocation(L0);
    // The handle's centre and the press position are both kept, so that the stop moves by the
    // pointer's travel and doesn't jump to the pointer. Dropping the fraction undoes the half
    // point that boundsForControlAtLocation adds.
    drag.handleX = std::trunc(handle.center().x());
    drag.downX = event->position().x();
    stopDrag_ = drag;
}

void GVGradientPreview::beginColorAddWithEvent(QMouseEvent *event) {
    if (!gradientConfig_ || !event) return;
    // In a 228-point view a press at x = 65 gives (65 - 15) / 200 = 0.25. The owner learns of the
    // new stop before its drag begins.
    const double location = stripLocationForX(event->position().x());
    const cg::Color fill = delegate_ ? delegate_->gradientPreviewFillColor() : cg::Color::gray(1, 1);
    const long index = gradientConfig_->addColor(fill, location);
    updateSelectedGraphicsWithGradient();
    focusedGradientIndex_ = index;
    beginMovingColorAtIndex(index, event);
    // The new stop is dragged from where it was put, so a click adds it at the pointer.
    if (stopDrag_) stopDrag_->clickCount = 0;
}

void GVGradientPreview::mouseMoveEvent(QMouseEvent *event) {
    if (stopDrag_ && (event->buttons() & Qt::LeftButton)) {
        dragStopTo(event->position(), event->globalPosition());
        return;
    }
    if (previewPress_ && (event->buttons() & Qt::LeftButton) &&
        (event->position() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag starts, because QDrag::exec runs its own event loop and a move
        // handled meanwhile must not start a second drag.
        previewPress_ = false;
        beginPreviewDrag();
        return;
    }
    // The cursor of the handle or strip under the pointer.
    for (const auto &entry : cursorRectEntries())
        if (entry->rect.contains(event->position())) {
            if (entry->cursor) setCursor(entry->cursor->qcursor());
            return;
        }
    unsetCursor();
}

void GVGradientPreview::dragStopTo(QPointF point, QPointF globalPoint) {
    StopDrag &drag = *stopDrag_;
    // Any move at all marks the drag as moved, so its release won't open the colour editor.
    drag.moved = true;
    const QRectF P = previewFrame();
    const double dx = point.x() - P.x();
    // Below the view in widget coordinates is more than 10 points past its bottom edge.
    const bool out = drag.countAtStart >= 3 && (dx < -10 || point.y() > height() + 10 || dx > P.width() + 10);
    if (out) {
        // The removal and the cursor push happen once, on crossing the border. Repeating them on
        // further moves outside would delete a neighbouring stop and leave extra cursors on the
        // stack.
        if (!drag.out) {
            drag.out = true;
            gv_disappearingItemCursor()->push();
            cursorPushed_ = true;
            gradientConfig_->removeColorAtIndex(drag.index);
            updateSelectedGraphicsWithGradient();
        }
        bubbleText_.clear();
        GVHideBubbleWindow();
    } else {
        // With a stop at 0.5 in a 228-point view, handleX is 115. Pressed at 118 and moved to 138,
        // dx is 123, and (123 - 118 + 115) / 200 gives 0.6: twenty points of travel move it by a
        // tenth.
        const double location = P.width() > 0 ? (dx - drag.downX + drag.handleX) / P.width() : 0;
        if (drag.out) {
            // Back over the view: the stop comes back with its colour at the pointer.
            drag.out = false;
            if (cursorPushed_) ns::Cursor::pop(), cursorPushed_ = false;
            // The stop may come back at another index than the one it was removed from, so the
            // drag and the focus both take the new one. moveColorAtIndex then clamps the location
            // and tells the owner.
            drag.index = gradientConfig_->addColor(drag.color, location);
            focusedGradientIndex_ = drag.index;
        }
        moveColorAtIndex(drag.index, location);
        // The location is still unclamped here, so it is clamped again for the text: 0.6 shows as
        // "60.00%".
        bubbleText_ = QString::asprintf("%.2f%%", std::clamp(location, 0.0, 1.0) * 100);
        GVBubleWindowWithTextAtScreenLocation(bubbleText_, {}, devicePixelRatioF(), globalPoint.x() + 10,
                                              globalPoint.y() + 40);
    }
    update();
}

void GVGradientPreview::mouseReleaseEvent(QMouseEvent *event) {
    previewPress_ = false;
    if (stopDrag_ && event->button() == Qt::LeftButton) endStopDrag(event);
    inMouseDown_ = false;
    update();
}

void GVGradientPreview::endStopDrag(QMouseEvent *event) {
    // The state is copied and reset first, so delegate calls and the editor opened below find no
    // drag in progress.
    const StopDrag drag = *stopDrag_;
    stopDrag_.reset();
    if (drag.out) {
        // The stop stays deleted; the colour focus goes.
        if (cursorPushed_) ns::Cursor::pop(), cursorPushed_ = false;
        focusedGradientIndex_ = 0;
        focusOnTakingColor_ = false;
        if (delegate_) delegate_->gradientPreviewResignColorReceiver(this);
    }
    bubbleText_.clear();
    GVHideBubbleWindow();
    // The rectangles still hold the locations and indices from before the drag.
    invalidateCursorRects();
    // Only a plain click on an existing handle opens the editor. A stop just added has click count
    // 0 and a double click has 2, so neither passes.
    if (!drag.moved && drag.clickCount == 1) openColorEditorForFocusedStop(event);
}

void GVGradientPreview::openColorEditorForFocusedStop(QMouseEvent *event) {
    if (!gradientConfig_) return;
    const std::vector<cg::Color> colors = gradientConfig_->colors();
    if (focusedGradientIndex_ < 0 || size_t(focusedGradientIndex_) >= colors.size()) return;
    // changeColor ignores colours unless this is set, so it must be on before a picker or panel
    // can send the first one.
    focusOnTakingColor_ = true;
    const cg::Color color = colors[size_t(focusedGradientIndex_)];
    const Qt::KeyboardModifiers modifiers = event ? event->modifiers() : Qt::KeyboardModifiers();
    // The keypad flag is masked out so that it doesn't spoil the match. In Qt, ControlModifier is
    // the Command key on macOS. That key alone, or the "useSystemColorPicker" default, leads to
    // the delegate's colour panel; otherwise the picker opens.
    const bool onlyCommand = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    const bool system =
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("useSystemColorPicker"));
    if (!onlyCommand && !system) {
        GVColorPickerController *picker =
            delegate_ ? delegate_->gradientPreviewShowColorPicker(this, color, event) : nullptr;
        if (!delegate_) {
            const cg::ColorSpaceRef space = delegate_ && delegate_->gradientPreviewDocumentColorSpace()
                                                ? delegate_->gradientPreviewDocumentColorSpace()
                                                : cg::ColorSpace::sRGB();
            picker = GVColorPickerController::showPickerOnView(this, color, space, 8, event);
        }
        picker_ = picker;
        if (picker) {
            QPointer<GVGradientPreview> self(this);
            // The picker may outlive this view, so its action holds a guarded pointer. Each picked
            // colour goes through changeColor, which checks the focus and visibility again.
            picker->setColorChangeAction([self](GVColorPickerController *, const cg::Color &picked) {
                if (self) self->changeColor(picked);
            });
        }
    } else if (delegate_) {
        delegate_->gradientPreviewShowColorPanel(this, color);
    }
    update();
}

void GVGradientPreview::contextMenuEvent(QContextMenuEvent *event) {
    if (QMenu *menu = contextMenu()) menu->popup(event->globalPos());
}

QMenu *GVGradientPreview::contextMenu() {
    if (!contextMenu_) {
        contextMenu_ = new QMenu(this);
        QAction *add = contextMenu_->addAction(KLLocalizedString("Add Current Gradient"));
        QPointer<GVGradientPreview> self(this);
        connect(add, &QAction::triggered, this, [self] {
            if (self && self->gradientPresetGridView_)
                self->gradientPresetGridView_->addCurrentGradientAction();
        });
    }
    // The menu is built once and reused, so the state of its item is refreshed on each call, as
    // the grid may have been set or removed since.
    if (!contextMenu_->actions().isEmpty())
        contextMenu_->actions().first()->setEnabled(gradientPresetGridView_);
    return contextMenu_;
}

// ---- Dragging the gradient out ----

void GVGradientPreview::beginPreviewDrag() {
    if (!gradientConfig_) return;
    const double scale = devicePixelRatioF();
    // The picture follows the model's stored type, not the forced or default type that the strip
    // shows.
    const QImage image = drawnGradient(*gradientConfig_, QSizeF(32, 32), scale, true);
    auto *data = new QMimeData;
    gradientConfig_->writeToPasteboard(*data);
    // The starter only borrows the data, which is deleted as soon as it returns, so it must not
    // keep the pointer.
    if (dragStarter()) {
        dragStarter()(data, image);
        delete data;
        return;
    }
    auto *drag = new QDrag(this);
    // The drag takes ownership of the data, and Qt deletes the drag object itself, so nothing is
    // freed here.
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(QPoint(16, 16));
    drag->exec(Qt::CopyAction);
}

// ---- Drops ----

void GVGradientPreview::dragEnterEvent(QDragEnterEvent *event) {
    // The view's own gradient dropped back on it would change nothing, so it is refused. Other
    // drags are accepted here whatever they carry; dropEvent checks the content.
    if (event->source() == this) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void GVGradientPreview::dragMoveEvent(QDragMoveEvent *event) {
    if (event->source() == this) {
        event->ignore();
        return;
    }
    if (GVMimeDataHasColor(event->mimeData())) {
        // Only a colour gets an insertion line, since it adds a stop at a place while a gradient
        // replaces the whole model. The position is cut to a whole point, and paintEvent adds 0.5
        // to centre the line on it.
        colorDropDrawPoint_ = qint64(event->position().x());
        colorDropingIn_ = rect().contains(event->position().toPoint());
        update();
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void GVGradientPreview::dragLeaveEvent(QDragLeaveEvent *) {
    colorDropingIn_ = false;
    update();
}

void GVGradientPreview::dropEvent(QDropEvent *event) {
    colorDropingIn_ = false;
    update();
    if (event->source() == this) {
        event->ignore();
        return;
    }
    const QMimeData *data = event->mimeData();
    // A colour wins when a gradient comes with it.
    if (GVMimeDataHasColor(data)) {
        const cg::Color color = GVColorFromMimeData(data);
        if (!color.isValid()) {
            event->ignore();
            return;
        }
        // A colour can be dropped before the first paint or press, when there is no model to add
        // it to yet.
        makeDefaultModelIfNeeded();
        // A colour dropped beyond either end of the strip lands on that end.
        const double location = stripLocationForX(event->position().x());
        gradientConfig_->addColor(color, location);
        update();
        invalidateCursorRects();
        updateSelectedGraphicsWithGradient();
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (GVGradientConfigPtr dropped = GVGradientConfig::gradientConfigFromPasteboard(*data, nullptr)) {
        // This also sets the end points, repaints and renews the cursor rectangles, so only the
        // owner is left to be told.
        setGradientConfig(dropped);
        updateSelectedGraphicsWithGradient();
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

// ---- Drawing ----

void GVGradientPreview::paintEvent(QPaintEvent *) {
    makeDefaultModelIfNeeded();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF P = previewFrame();
    // A view of 28 points or less has no strip. Leaving here also comes before the model's type is
    // touched.
    if (P.width() <= 0) return;
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    const double scale = devicePixelRatioF();
    gradientConfig_->setEndPoint(QPointF(P.width() - 2, 0));
    // Painting switches the model's own type to get each picture, so the type must be put back on
    // every path. Otherwise the copies sent to the owner would carry the type last painted.
    const qint64 storedType = gradientConfig_->gradientType();
    const bool radial = computedGradientType() == 1;
    drawCheckerboard(painter, P, dark);
    if (radial) {
        // A radial swatch over the upper part, the linear ramp in an 8-point band at the bottom; the
        // stored type is put back afterwards.
        const QRectF swatch(P.x(), P.y(), P.width(), P.height() - 10);
        gradientConfig_->setGradientType(1);
        painter.drawImage(swatch, drawnGradient(*gradientConfig_, swatch.size(), scale, true));
        gradientConfig_->setGradientType(0);
        const QRectF band(P.x(), P.bottom() - 8, P.width(), 8);
        drawCheckerboard(painter, band, dark);
        painter.drawImage(band, drawnGradient(*gradientConfig_, band.size(), scale, false));
    } else {
        gradientConfig_->setGradientType(0);
        painter.drawImage(P, drawnGradient(*gradientConfig_, P.size(), scale, false));
    }
    gradientConfig_->setGradientType(storedType);

    if (colorDropingIn_) {
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(QPointF(colorDropDrawPoint_ + 0.5, P.top()),
                         QPointF(colorDropDrawPoint_ + 0.5, P.bottom()));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor::fromRgbF(0.2f, 0.2f, 0.2f), 1));
    painter.setBrush(Qt::NoBrush);
    if (radial) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // For a strip from 0 to 40, the swatch fills 0 to 30 and the ramp 32 to 40. Clearing 31 to
        // 34 takes off the ramp's top two points and opens a gap; the frames then enclose 0 to 31
        // and 34 to 40.
        painter.fillRect(QRectF(P.x(), P.bottom() - 9, P.width(), 3), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawRect(QRectF(P.x(), P.bottom() - 6, P.width(), 6).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.drawRect(QRectF(P.x(), P.y(), P.width(), P.height() - 9).adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        painter.drawRect(P.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Handles are painted in index order, so a later one covers an earlier one, just as it wins
    // the press where they overlap.
    const std::vector<double> locations = gradientConfig_->locations();
    const std::vector<cg::Color> colors = gradientConfig_->colors();
    for (size_t i = 0; i < locations.size() && i < colors.size(); ++i)
        drawControl(painter, locations[i], colors[i], long(i));
}

void GVGradientPreview::drawControl(QPainter &painter, double location, const cg::Color &color,
                                    long index) const {
    // The handle: a pentagon pointing up at the strip, filled with the stop's colour.
    const QRectF r = boundsForControlAtLocation(location);
    // Measured from the view's bottom edge, the tip is 14 points up and the flat base half a point
    // up. The corners at the base are cut by 1.5 points.
    const double x = r.x(), bottom = height() - 2.5;
    QPainterPath outline;
    outline.moveTo(x, bottom);
    outline.lineTo(x, bottom - 8);
    outline.lineTo(x + 4, bottom - 11.5);
    outline.lineTo(x + 8, bottom - 8);
    outline.lineTo(x + 8, bottom);
    outline.lineTo(x + 6.5, bottom + 2);
    outline.lineTo(x + 1.5, bottom + 2);
    outline.closeSubpath();
    painter.save();
    // The outline is one device pixel wide, which is half a point at scale 2.
    QPen pen(Qt::black, 1 / devicePixelRatioF());
    pen.setJoinStyle(Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(color.isValid() ? color.toQColor() : QColor(Qt::black));
    painter.drawPath(outline);
    QPainterPath highlight;
    // The highlight is an open line just inside the outline, up the left side, over the tip and
    // down the right; the base gets none.
    highlight.moveTo(x + 1, bottom);
    highlight.lineTo(x + 1, bottom - 7.5);
    highlight.lineTo(x + 4, bottom - 10);
    highlight.lineTo(x + 7, bottom - 7.5);
    QPen light(QColor(255, 255, 255, 77), 1);
    light.setJoinStyle(Qt::BevelJoin);
    painter.setPen(light);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(highlight);
    painter.restore();
    if (index == focusedGradientIndex_ && focusOnTakingColor_) {
        // The focused stop: a small white triangle under its handle.
        QPainterPath mark;
        // The mark's base is 10 points above the view's bottom edge and its tip 13.5, half a point
        // below the handle's own slopes, so it is painted over the top of the handle.
        const double y = height() - 10;
        mark.moveTo(x, y);
        mark.lineTo(x + 4, y - 3.5);
        mark.lineTo(x + 8, y);
        mark.closeSubpath();
        painter.save();
        // A dark copy is drawn first, one device pixel lower, so the white mark keeps a visible
        // edge on light stop colours.
        painter.translate(0, 1 / devicePixelRatioF());
        painter.fillPath(mark, QColor(64, 64, 64));
        painter.translate(0, -1 / devicePixelRatioF());
        painter.fillPath(mark, QColor(255, 255, 255, 204));
        painter.restore();
    }
}
