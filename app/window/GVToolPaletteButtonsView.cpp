/*
 * Draws a two-column grid of tool buttons and turns mouse gestures on it into tool changes. The
 * buttons are plain objects owned by the view, not widgets, so hit testing, hover, tool tips and
 * repainting are all done here. A group shares one square among its members and shows its active
 * one. A press starts tracking, a release or long press ends it through endTracking, and the tool
 * switcher must agree before the selection mark moves. layoutButtons has to run first, since it
 * creates the buttons and gives them their frames.
 */
#include "window/GVToolPaletteButtonsView.h"

#include "canvas/GVCanvasAccessory.h"
#include "document/GVDocument.h"
#include "foundation/GVNSViewAdditions.h"
#include "foundation/GVTheme.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLFolders.h"
#include "foundation/KLNSViewAdditions.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"
#include "window/GVToolPaletteController.h"
#include "window/GVToolSwitcherController.h"
#include "window/GVToolTags.h"
#include "window/GVWindowImages.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

namespace {

// Any stored value other than 1 counts as classic.
bool isClassicLayout() {
    return ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("canvasLayout")) != 1;
}

QPainterPath roundedSquare(QPointF centre, double halfWidth) {
    QPainterPath path;
    const double radius = halfWidth * 0.3;
    path.addRoundedRect(QRectF(centre.x() - halfWidth, centre.y() - halfWidth, 2 * halfWidth, 2 * halfWidth),
                        radius, radius);
    return path;
}

// Tries the PNG before the SVG. A file that exists but does not load falls through to the next
// extension, and a null image tells the caller that neither worked.
QImage customImageNamedInFolder(const QString &name, const QString &folder) {
    for (const char *ext : {".png", ".svg"}) {
        const QString path = QDir(folder).filePath(name + QLatin1String(ext));
        if (QFileInfo::exists(path)) {
            QImage image = GVWindowImageFromFile(path, QSize(32, 32), 2);
            if (!image.isNull()) return image;
        }
    }
    return {};
}

} // namespace

// ---- Button ----

void GVToolPaletteButtonsViewButton::setIntermediate(bool flag) {
    // An unchanged flag costs no repaint, which matters because mouseDown clears the flag on all
    // the buttons at each press.
    if (isIntermediate == flag) return;
    isIntermediate = flag;
    if (parentView) parentView->update(frame.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void GVToolPaletteButtonsViewButton::setHighlightT(double t) {
    highlightT = t;
    if (parentView) parentView->update(frame.toAlignedRect().adjusted(-2, -2, 2, 2));
}

// When the mark is still shrinking, the two flags just swap and the running timer carries on, so
// one button does not have two timers at once. animateSelectedOut mirrors this.
void GVToolPaletteButtonsViewButton::animateSelectedIn() {
    if (isAnimatingToolIn) return;
    if (isAnimatingToolOut) {
        isAnimatingToolOut = false;
        isAnimatingToolIn = true;
        return;
    }
    isAnimatingToolIn = true;
    startAnimation();
}

void GVToolPaletteButtonsViewButton::animateSelectedOut() {
    if (isAnimatingToolOut) return;
    if (isAnimatingToolIn) {
        isAnimatingToolIn = false;
        isAnimatingToolOut = true;
        return;
    }
    isAnimatingToolOut = true;
    startAnimation();
}

void GVToolPaletteButtonsViewButton::startAnimation() {
    // Progress starts at 0 for both directions. Painting uses t on the way in and 1 - t on the way
    // out, so an outgoing mark starts at full size and an incoming one at nothing.
    animatingToolT = 0;
    QPointer<GVToolPaletteButtonsView> view = parentView;
    // The callback outlives this call, so it holds the view through a guarded pointer and tests it
    // before touching any field: the button belongs to the view and goes away with it.
    animation_ = KLBounceTimerWithBlock(
        [this, view](float t, bool done) {
            if (!view) return;
            animatingToolT = t;
            // The end of the bounce also clears the pressed outline. After a successful click the
            // outline therefore stays until the mark has settled.
            if (done) {
                isAnimatingToolIn = false;
                isAnimatingToolOut = false;
                isIntermediate = false;
            }
            // The mark is 30 wide at t = 1 inside a square of 32. The margin of 4 covers a mark up
            // to 40 wide, so an overshoot to about t = 1.33 is still repainted.
            view->update(frame.toAlignedRect().adjusted(-4, -4, 4, 4));
        },
        45, 0.25);
}

// The square grows from its centre: t = 1 gives a side of 30, t = 0.5 a side of 15.
QRectF GVToolPaletteButtonsViewButton::selectionBounceFrameWithT(double t, QPointF at) {
    const double half = 15 * t;
    return QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half);
}

// The key state wins over the enabled state: without it both enabled and disabled images are drawn
// at 0.5. A button with no view counts as key.
double GVToolPaletteButtonsViewButton::imageOpacity() const {
    const bool key = parentView ? klShouldDrawKey(parentView) : true;
    if (!key) return 0.5;
    return enabled ? 1.0 : 0.6;
}

// ---- View ----

GVToolPaletteButtonsView::GVToolPaletteButtonsView(QWidget *parent) : QWidget(parent) {
    // Without mouse tracking Qt sends move events only while a button is held, and the hover
    // highlight would not work.
    setMouseTracking(true);
    longPressTimer_.setSingleShot(true);
    longPressTimer_.setInterval(500);
    // The timer is not restarted by moves, so what counts is the button under the pointer 500 ms
    // after the press, not the one first pressed.
    connect(&longPressTimer_, &QTimer::timeout, this, [this] {
        // A long press: only on a group; a plain button keeps waiting for the release.
        if (!tracking_ || !trackedButton_ || !trackedButton_->parentButton) return;
        // The point is copied before tracking ends, because the menu is opened at the place of the
        // press after the tool has changed.
        const QPointF point = lastPoint_;
        // The long press first selects the group's active tool and then opens the menu. Tracking
        // is over by then, so the later release is ignored.
        endTracking(false, 1);
        popUpMenuAt(point);
    });
}

GVToolPaletteButtonsView::~GVToolPaletteButtonsView() {
    jettison();
}

QString GVToolPaletteButtonsView::customImageFolder() {
    const QString name =
        ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("paletteStyle"));
    // The name becomes a path component: one that could leave the folder is ignored.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QStringLiteral("..")))
        return {};
    // A style whose folder does not exist gives an empty string, which callers take as having no
    // custom images.
    const QString folder =
        QDir(KLApplicationSupportFolder()).filePath(QStringLiteral("Palette Styles/") + name);
    return QFileInfo(folder).isDir() ? folder : QString();
}

void GVToolPaletteButtonsView::loadButtons() {
    // The two lists hold raw pointers into owned_, so they are emptied before the objects are
    // destroyed. buttons_ has one entry per place in the grid, unpackedButtons_ has the real tools
    // including group members, and a group itself is not in the latter.
    buttons_.clear();
    unpackedButtons_.clear();
    owned_.clear();
    for (const GVToolTableEntry &entry : GVToolButtonTable()) {
        if (entry.isGroup()) {
            auto group = std::make_unique<GVToolPaletteButtonsViewGroup>();
            group->parentView = this;
            GVToolPaletteButtonsViewGroup *g = group.get();
            buttons_.push_back(g);
            owned_.push_back(std::move(group));
            for (const GVToolDefinition &d : entry.definitions) {
                auto *button = addButtonWithTitle(d.name, d.tag, d.tip, d.image, g);
                // The first member of the table entry becomes the active one, so the group has
                // something to draw and hit before a tool is chosen.
                if (!g->active) g->active = button;
            }
        } else {
            const GVToolDefinition &d = entry.definitions.front();
            addButtonWithTitle(d.name, d.tag, d.tip, d.image, nullptr);
        }
    }
    fillColorDidChange();
}

GVToolPaletteButtonsViewButton *
GVToolPaletteButtonsView::addButtonWithTitle(const QString &title, qint64 tag, const QString &toolTip,
                                             const QString &imageName,
                                             GVToolPaletteButtonsViewGroup *parent) {
    auto owned = std::make_unique<GVToolPaletteButtonsViewButton>();
    GVToolPaletteButtonsViewButton *button = owned.get();
    owned_.push_back(std::move(owned));
    button->imageName = imageName;
    button->title = title;
    button->toolTag = tag;
    button->setToolTip(toolTip);
    button->parentView = this;
    if (parent) {
        parent->children.push_back(button);
        button->parentButton = parent;
    } else {
        buttons_.push_back(button);
    }
    // The folder is recorded only if it holds an image under the plain name. A style that supplies
    // just a "_selected" or "_dark" variant is not used for this button.
    const QString folder = customImageFolder();
    if (!folder.isEmpty() && !customImageNamedInFolder(imageName, folder).isNull())
        button->customImageFolderPath = folder;
    unpackedButtons_.push_back(button);
    return button;
}

void GVToolPaletteButtonsView::layoutButtons() {
    // Later calls do nothing, so buttons and their selection survive; a change of size goes
    // through placeButtons instead.
    if (hasLayedOut_) return;
    hasLayedOut_ = true;
    loadButtons();
    placeButtons();
}

// Two columns filled row by row from the top; every entry a 32 × 32 square centred in its cell.
void GVToolPaletteButtonsView::placeButtons() {
    const bool classic = isClassicLayout();
    const double rowHeight = classic ? 36 : 34;
    // With a width of 70 in the classic layout each column is 35 wide. The squares start at x = 2
    // and x = 37, the first row at y = 2 and the second at y = 38. Flooring keeps the squares on
    // whole coordinates.
    const double columnWidth = std::ceil(width() / 2.0);
    const double xShift = classic ? 1 : 0;
    double y = 0;
    bool left = true;
    for (GVToolPaletteButtonsViewButton *entry : buttons_) {
        const QRectF cell(left ? 0 : columnWidth, y, columnWidth, rowHeight);
        const QRectF square(std::floor(cell.center().x() - 16) + xShift, std::floor(cell.center().y() - 16),
                            32, 32);
        entry->frame = square;
        // Members get the group's square too, because painting and hit testing read the frame of
        // the active member and not that of the group.
        if (auto *group = dynamic_cast<GVToolPaletteButtonsViewGroup *>(entry))
            for (auto *child : group->children)
                child->frame = square;
        // The row advances only after its right cell is filled.
        if (!left) y += rowHeight;
        left = !left;
    }
    update();
}

void GVToolPaletteButtonsView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (hasLayedOut_) placeButtons();
}

void GVToolPaletteButtonsView::selectButtonWithTag(qint64 tag) {
    // A tool that is already selected just loses its pressed outline; its bounce is not replayed.
    for (auto *button : unpackedButtons_)
        if (button->toolTag == tag && button->selected) {
            button->setIntermediate(false);
            return;
        }
    // A tag that matches no button leaves nothing selected. When both tools are in one group the
    // old member also animates out, but it is no longer active and so is not drawn; only the new
    // mark is seen.
    for (auto *button : unpackedButtons_) {
        if (button->selected) {
            button->selected = false;
            button->animateSelectedOut();
        }
        if (button->toolTag == tag) {
            button->selected = true;
            button->animateSelectedIn();
            if (button->parentButton) button->parentButton->active = button;
        }
    }
    update();
    updateToolTips();
}

GVToolPaletteButtonsViewButton *GVToolPaletteButtonsView::buttonWithTag(qint64 tag) const {
    for (auto *button : unpackedButtons_)
        if (button->toolTag == tag) return button;
    return nullptr;
}

GVToolPaletteButtonsViewButton *GVToolPaletteButtonsView::buttonUnderPoint(QPointF point) const {
    // A group answers with its active member, so callers get a button with a real tool tag. Gaps
    // between the squares give null.
    for (auto *entry : buttons_) {
        GVToolPaletteButtonsViewButton *button = entry->activeButton();
        if (button->frame.contains(point)) return button;
    }
    return nullptr;
}

GVToolPaletteButtonsViewButton *GVToolPaletteButtonsView::currentlySelectedButton() const {
    for (auto *entry : buttons_)
        if (entry->activeButton()->selected) return entry->activeButton();
    return nullptr;
}

// With an accessory each shown tool is asked about; without one the mere presence of a canvas
// enables them. Only active members are updated, so a hidden member keeps its old value. The flag
// dims the image, while a click is decided by shouldChangeToTool.
void GVToolPaletteButtonsView::updateEnabledButtonsFromCanvas(GVPaletteCanvas *canvas) {
    GVCanvasAccessory *accessory = canvas ? canvas->accessory() : nullptr;
    for (auto *entry : buttons_) {
        GVToolPaletteButtonsViewButton *button = entry->activeButton();
        button->enabled = accessory
                              ? accessory->toolPaletteShouldEnableTool(paletteController_, button->toolTag)
                              : canvas != nullptr;
    }
    update();
}

QImage GVToolPaletteButtonsView::imageForButton(const GVToolPaletteButtonsViewButton &button) const {
    const double scale = klHiDPIScale(this);
    const bool dark = KLIsDarkMode();
    if (!button.customImageFolderPath.isEmpty()) {
        // The suffixes add up: "name" when selected in dark mode is looked up as
        // "name_selected_dark". If that variant is missing, the built-in image is used and not the
        // plain custom one.
        QString name = button.imageName;
        if (button.selected) name += QStringLiteral("_selected");
        if (dark) name += QStringLiteral("_dark");
        QImage custom = customImageNamedInFolder(name, button.customImageFolderPath);
        if (!custom.isNull()) return custom;
    }
    const QImage base = GVWindowImageNamed(button.imageName, QSize(32, 32), scale);
    return button.selected ? GVSelectedTemplateImageWithBaseImage(base, scale)
                           : GVUnSelectedTemplateImageWithBaseImage(base, scale);
}

void GVToolPaletteButtonsView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool key = klShouldDrawKey(this);
    const bool hiDPI = klHiDPIScale(this) > 1;
    const QColor accent = GVControlAccentColor();
    const bool showAllViews =
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("NSShowAllViews"));
    // Backgrounds first: pressed outline, hover, selection mark.
    for (auto *entry : buttons_) {
        GVToolPaletteButtonsViewButton *b = entry->activeButton();
        const QPointF centre = b->frame.center();
        if (b->isIntermediate) {
            QRectF square = GVToolPaletteButtonsViewButton::selectionBounceFrameWithT(1, centre);
            double lineWidth = 1;
            // At a scale of 1 the outline is moved in by half a pixel, so that a line one wide
            // covers one row of pixels instead of blurring over two.
            if (!hiDPI) {
                square = square.adjusted(0.5, 0.5, -0.5, -0.5);
                lineWidth = b->selected ? 2 : 1;
            }
            p.strokePath(roundedSquare(square.center(), square.width() / 2), QPen(accent, lineWidth));
        }
        if (b->highlightT > 0) {
            QColor hover = accent;
            // Full hover is an accent tint of one eighth opacity.
            hover.setAlphaF(b->highlightT * 0.125);
            p.fillPath(roundedSquare(centre, b->frame.width() / 2), hover);
        }
        // The value -1 means no mark. A running animation takes precedence over the selected flag,
        // which has already changed when the animation starts. For an outgoing mark, a progress of
        // 0.25 gives t = 0.75 and a side of 22.5.
        double t = -1;
        if (b->isAnimatingToolIn)
            t = b->animatingToolT;
        else if (b->isAnimatingToolOut)
            t = 1 - b->animatingToolT;
        else if (b->selected)
            t = 1;
        if (t > 0) {
            const QRectF bounce = GVToolPaletteButtonsViewButton::selectionBounceFrameWithT(t, centre);
            p.fillPath(roundedSquare(bounce.center(), bounce.width() / 2),
                       key ? accent : GVControlUnsaturatedAccentColor());
        }
        if (!b->isAnimatingToolIn && !b->isAnimatingToolOut && showAllViews) {
            p.setPen(Qt::red);
            p.drawRect(b->frame);
        }
    }
    // Images, with the group mark at the lower right of a group's place.
    const bool dark = KLIsDarkMode();
    for (auto *entry : buttons_) {
        GVToolPaletteButtonsViewButton *b = entry->activeButton();
        const QImage image = imageForButton(*b);
        // The image over its shadow as one picture, then drawn with the button's opacity.
        QImage composed(image.size(), QImage::Format_ARGB32_Premultiplied);
        // The ratio is set before painting, so the offset of 1.1 and the image are both measured
        // in logical units.
        composed.setDevicePixelRatio(image.devicePixelRatio());
        composed.fill(Qt::transparent);
        {
            // This painter must be finished before the picture is drawn by the outer one, hence
            // the inner block. Composing first keeps the shadow from showing through the image
            // when the opacity is below 1.
            QPainter c(&composed);
            c.drawImage(QPointF(0, 1.1),
                        GVTemplatedImageWithColorName(dark ? Qt::black : Qt::white, image,
                                                      QStringLiteral("shadow"), image.devicePixelRatio()));
            c.drawImage(QPointF(0, 0), image);
        }
        p.save();
        p.setOpacity(b->imageOpacity());
        p.drawImage(b->frame, composed);
        if (b->toolTag == GVToolTag::FloodFill && !b->currentColorCompositeImage.isNull())
            p.drawImage(b->frame, b->currentColorCompositeImage);
        p.restore();
        if (b->parentButton) {
            // The mark is a small corner wedge with a curved inner edge, about 7 units along each
            // side.
            const QRectF f = b->frame;
            QPainterPath mark;
            mark.moveTo(f.right() - 7.5, f.bottom() - 0.5);
            mark.lineTo(f.right() - 1, f.bottom() - 0.5);
            mark.lineTo(f.right() - 0.5, f.bottom() - 1);
            mark.lineTo(f.right() - 0.5, f.bottom() - 7.5);
            mark.cubicTo(f.right() - 0.5, f.bottom() - 4.5, f.right() - 4.5, f.bottom() - 0.5,
                         f.right() - 7.5, f.bottom() - 0.5);
            mark.closeSubpath();
            p.fillPath(mark, dark ? QColor(211, 211, 211) : Qt::black);
        }
    }
}

void GVToolPaletteButtonsView::mouseDown(QPointF point, int clickCount) {
    // A double click on a group opens its menu and starts no tracking, so the release that follows
    // does nothing.
    if (clickCount == 2) {
        if (GVToolPaletteButtonsViewButton *b = buttonUnderPoint(point); b && b->parentButton) {
            popUpMenuAt(point);
            return;
        }
    }
    for (auto *button : unpackedButtons_)
        button->setIntermediate(false);
    trackedButton_ = buttonUnderPoint(point);
    if (trackedButton_) trackedButton_->setIntermediate(true);
    lastPoint_ = point;
    // Tracking starts even when the press hits no button; dragging from a gap onto a button and
    // releasing there selects it.
    tracking_ = true;
    longPressTimer_.start();
}

void GVToolPaletteButtonsView::endTracking(bool withMouseUp, int clickCount) {
    tracking_ = false;
    longPressTimer_.stop();
    // The tracking state is cleared before the switcher is called, so events that arrive during
    // the tool change do not find a press in progress.
    GVToolPaletteButtonsViewButton *button = trackedButton_;
    trackedButton_ = nullptr;
    if (!button || !paletteController_) return;
    GVToolSwitcherController *switcher = paletteController_->toolSwitcherController();
    auto document = paletteController_->currentDocument();
    const qint64 tag = button->toolTag;
    if (switcher->shouldChangeToTool(tag, document.get())) {
        // Move loads its option area only on a double click; a long press has no mouse-up.
        const bool load = tag != GVToolTag::Move || (withMouseUp && clickCount >= 2);
        switcher->selectToolWithTag(tag, document.get(), load);
        selectButtonWithTag(tag);
    } else {
        // The switcher refused the tool: the outline goes away and the earlier selection stays.
        button->setIntermediate(false);
    }
}

void GVToolPaletteButtonsView::popUpMenuAt(QPointF point) {
    ns::Menu *menu = menuForPoint(point);
    if (!menu) return;
    lastShownMenu_ = menu;
    // menuForPoint makes a new menu for each call. Deleting it on close keeps menus from piling up
    // as children of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(point.toPoint()));
}

void GVToolPaletteButtonsView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    mouseDown(event->position(), 1);
}

void GVToolPaletteButtonsView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    // Qt sends this event in place of the second press, so it has to start tracking itself.
    mouseDown(event->position(), 2);
    // A release event carries no click count, so the flag hands the double click on to
    // mouseReleaseEvent. It stays unset when a group's menu was opened instead.
    if (tracking_) pendingDoubleClick_ = true;
}

void GVToolPaletteButtonsView::mouseMoveEvent(QMouseEvent *event) {
    const QPointF point = event->position();
    if (tracking_) {
        lastPoint_ = point;
        GVToolPaletteButtonsViewButton *under = buttonUnderPoint(point);
        // The outline follows the pointer. Moving off the buttons sets the tracked button to null,
        // and a release there changes no tool.
        if (under != trackedButton_) {
            if (trackedButton_) trackedButton_->setIntermediate(false);
            if (under) under->setIntermediate(true);
            trackedButton_ = under;
        }
        return;
    }
    // Hover.
    GVToolPaletteButtonsViewButton *under = buttonUnderPoint(point);
    if (under != hovered_) {
        if (hovered_) hovered_->setHighlightT(0);
        if (under) under->setHighlightT(1);
        hovered_ = under;
    }
}

void GVToolPaletteButtonsView::mouseReleaseEvent(QMouseEvent *event) {
    // Tracking may already have ended through a long press, in which case this release has nothing
    // left to do.
    if (!tracking_ || event->button() != Qt::LeftButton) return;
    const int clickCount = pendingDoubleClick_ ? 2 : 1;
    pendingDoubleClick_ = false;
    endTracking(true, clickCount);
}

void GVToolPaletteButtonsView::leaveEvent(QEvent *event) {
    if (hovered_) hovered_->setHighlightT(0);
    hovered_ = nullptr;
    QWidget::leaveEvent(event);
}

void GVToolPaletteButtonsView::contextMenuEvent(QContextMenuEvent *event) {
    popUpMenuAt(event->pos());
}

bool GVToolPaletteButtonsView::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The tip belongs to the button's square: passing the rectangle makes Qt hide it once the
        // pointer leaves that square, though it is still inside the same widget.
        if (GVToolPaletteButtonsViewButton *b = buttonUnderPoint(help->pos()))
            QToolTip::showText(help->globalPos(), b->toolTip(), this, b->frame.toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// Only a group has a menu; a plain button or a gap gives null. All members are listed, including
// the active one, and each item carries its tool tag, from which selectButtonAction learns the
// choice.
ns::Menu *GVToolPaletteButtonsView::menuForPoint(QPointF point) {
    GVToolPaletteButtonsViewButton *button = buttonUnderPoint(point);
    if (!button || !button->parentButton) return nullptr;
    auto *menu = new ns::Menu(QString(), this);
    const double scale = klHiDPIScale(this);
    for (GVToolPaletteButtonsViewButton *member : button->parentButton->children) {
        ns::MenuItem *item = menu->addItemWithTitle(member->title, QStringLiteral("selectButtonAction:"));
        item->setTarget(this);
        item->setTag(member->toolTag);
        item->setImage(QIcon(QPixmap::fromImage(GVUnSelectedTemplateImageWithBaseImage(
            GVWindowImageNamed(member->imageName, QSize(16, 16), scale), scale))));
    }
    return menu;
}

void GVToolPaletteButtonsView::selectButtonAction(QObject *sender) {
    if (auto *item = qobject_cast<ns::MenuItem *>(sender)) selectButtonActionWithTag(item->tag());
}

void GVToolPaletteButtonsView::selectButtonActionWithTag(qint64 tag) {
    // The menu path always asks for the tool's options to be loaded, Move included. It does not
    // move the selection mark itself, unlike endTracking.
    if (!paletteController_) return;
    GVToolSwitcherController *switcher = paletteController_->toolSwitcherController();
    auto document = paletteController_->currentDocument();
    if (switcher->shouldChangeToTool(tag, document.get()))
        switcher->selectToolWithTag(tag, document.get(), true);
}

void GVToolPaletteButtonsView::fillColorDidChange() {
    // The paint swatch over the flood-fill button is drawn only while "colorFloodFillPaint" is on;
    // the swatch image is a plain square of the fill colour.
    if (!ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("colorFloodFillPaint"))) return;
    // A hidden view keeps its old swatch, since nothing is computed until a call finds it visible.
    if (!paletteController_ || !isVisible()) return;
    GVToolPaletteButtonsViewButton *button = buttonWithTag(GVToolTag::FloodFill);
    if (!button) return;
    QImage swatch(64, 64, QImage::Format_ARGB32_Premultiplied);
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    // Painted in pixels, as the ratio is set afterwards. At a ratio of 2 the picture is 32 units
    // wide and the swatch covers 18 to 28 in both directions, the lower right of the button.
    p.fillRect(QRectF(36, 36, 20, 20), paletteController_->fillColor().toQColor());
    p.end();
    swatch.setDevicePixelRatio(2);
    button->currentColorCompositeImage = swatch;
    update(button->frame.toAlignedRect());
}

// May be called more than once, and the destructor calls it again. After it the click and menu
// handlers find no controller and change no tool.
void GVToolPaletteButtonsView::jettison() {
    longPressTimer_.stop();
    paletteController_ = nullptr;
}
