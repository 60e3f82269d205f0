// The gradient preset grid: laying out, drawing and hit-testing the swatches of the preset file,
// choosing, deleting, adding and dropping presets. The file is the one record: every change writes
// it whole and the grid then shows what the file holds.

#include "color/GVGradientPresetGridView.h"

#include "cg/BitmapContext.h"
#include "cg/Image.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Error.h"
#include "shell/GVShellInfo.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace {

// Renders at device resolution, rounding up: 25 points at scale 1.5 need 37.5 and get 38 pixels. A
// failed context or image gives a null picture, which paints nothing.
QImage swatchImage(const GVGradientConfig &config, int size, double scale) {
    const size_t pixels = size_t(std::ceil(size * scale));
    const auto format = cg::BitmapFormat::make(pixels, pixels, 8,
                                               cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
                                               cg::ColorSpace::sRGB());
    auto context = cg::BitmapContext::create(format, nullptr);
    if (!context) return {};
    // Lets the gradient draw in points, whatever the pixel size is.
    context->scaleCTM(scale, scale);
    config.drawInSwatchRect(*context, QRectF(0, 0, size, size));
    const cg::ImageRef image = context->createImage();
    if (!image) return {};
    QImage picture = image->toQImage();
    picture.setDevicePixelRatio(scale);
    return picture;
}

} // namespace

GVGradientPresetGridView::GVGradientPresetGridView(QWidget *parent)
    : QWidget(parent), path_(GVGradientConfig::presetFilePath()) {
    // The default presets go into place the first time the grid is shown.
    GVInstallPresetOnce(QStringLiteral("Gradients.plist"), QStringLiteral("gradients"));
    setAcceptDrops(true);
    // Must follow the installation above, or the first load would miss the default presets.
    loadSwatches();
}

// Later additions and deletions are written to the new path as well.
void GVGradientPresetGridView::setGradientConfigsPath(const QString &path) {
    path_ = path;
    loadSwatches();
}

QScrollArea *GVGradientPresetGridView::scrollArea() const {
    // The grid is the scroll area's widget: its parent is the viewport, whose parent is the area.
    QWidget *viewport = parentWidget();
    // Null when the grid has no parent or sits in some other kind of widget; callers then skip
    // their scrolling work.
    return viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
}

// Replaces the whole list from the file, so an index taken earlier may point at another swatch or
// past the end afterwards.
void GVGradientPresetGridView::loadSwatches() {
    configs_ = GVGradientConfig::presetDictionaries(path_);
    // The size hint depends on the number of presets, so the layout has to ask for it again.
    updateGeometry();
    if (QScrollArea *area = scrollArea()) {
        // The scroll bar takes room beside the grid.
        const int bar = area->verticalScrollBar() ? area->verticalScrollBar()->sizeHint().width() : 0;
        // Before the viewport has a width, the grid's own width less the scroll bar is used. At
        // least one cell is kept.
        const int w =
            std::max(kCell, area->viewport()->width() > 0 ? area->viewport()->width() : width() - bar);
        const int columns = std::max(1, w / kCell);
        // Rounds up so a part-filled row counts: 13 presets in 6 columns give (13 + 5) / 6 = 3
        // rows.
        const int rows = (int(configs_.size()) + columns - 1) / columns;
        // Filling the viewport even with few presets lets a right click or a drop below the last
        // swatch still reach the grid.
        resize(w, std::max(kCell * rows, area->viewport()->height() - 2));
    }
    update();
}

QSize GVGradientPresetGridView::sizeHint() const {
    // An empty list has no rows, so the height is held at one cell.
    return {kCell * 6, std::max(kCell, kCell * numberOfRows())};
}

void GVGradientPresetGridView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A new width can change the column count and so move swatches that were already painted.
    update();
}

int GVGradientPresetGridView::numberOfColumns() const {
    // At least 1, because the callers divide by it.
    return std::max(1, width() / kCell);
}

int GVGradientPresetGridView::numberOfRows() const {
    const int columns = numberOfColumns();
    return (int(configs_.size()) + columns - 1) / columns;
}

// Swatches run left to right, then down: with 6 columns, index 8 lands in column 2 of row 1.
QRectF GVGradientPresetGridView::frameForSwatchAtIndex(int index) const {
    const int columns = numberOfColumns();
    return QRectF((index % columns) * kCell, (index / columns) * kCell, kCell, kCell);
}

int GVGradientPresetGridView::indexOfGradientUnderPoint(QPointF point) const {
    // Dragging can bring points left of the grid. Column -1 in row 1 of 6 columns would otherwise
    // compute to index 5, the end of the row above.
    if (point.x() < 0 || point.y() < 0) return -1;
    const int column = int(std::floor(point.x() / kCell));
    const int row = int(std::floor(point.y() / kCell));
    const int columns = numberOfColumns();
    // The strip right of the last whole column holds nothing.
    if (column >= columns) return -1;
    // The inverse of frameForSwatchAtIndex: column 2 in row 1 of 6 gives 8. The empty places after
    // the last preset give -1.
    const int index = column + row * columns;
    return index < int(configs_.size()) ? index : -1;
}

// Builds a new gradient from the stored dictionary at each call, in the delegate's colour space
// when there is a delegate.
GVGradientConfigPtr GVGradientPresetGridView::gradientConfigUnderPoint(QPointF point) const {
    const int index = indexOfGradientUnderPoint(point);
    if (index < 0) return nullptr;
    const cg::ColorSpaceRef space = delegate_ ? delegate_->gradientPresetGridColorSpace() : nullptr;
    return GVGradientConfig::gradientConfigWithDictionary(configs_.at(index).toMap(), space);
}

void GVGradientPresetGridView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const double scale = devicePixelRatioF();
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    const QColor light = dark ? QColor(0x66, 0x66, 0x66) : QColor(0xff, 0xff, 0xff);
    const QColor shade = dark ? QColor(0x44, 0x44, 0x44) : QColor(0xcc, 0xcc, 0xcc);
    for (int i = 0; i < int(configs_.size()); ++i) {
        const QRectF frame = frameForSwatchAtIndex(i);
        // Skipping here also saves building and rendering gradients that are scrolled out of view.
        if (!frame.intersects(event->rect())) continue;
        painter.fillRect(frame, light);
        // Cells alternate by the sum of their steps: (5, 0) is shaded, while (5, 5) gives 2 and
        // stays light.
        for (int y = 0; y < kCell; y += 5)
            for (int x = 0; x < kCell; x += 5)
                if (((x + y) / 5) % 2) painter.fillRect(QRectF(frame.x() + x, frame.y() + y, 5, 5), shade);
        // An entry that makes no gradient still gets its checker and outline, so positions keep
        // matching the indexes in the file.
        if (auto config = GVGradientConfig::gradientConfigWithDictionary(configs_.at(i).toMap(), nullptr))
            painter.drawImage(frame, swatchImage(*config, kCell, scale));
        painter.setPen(QPen(QColor::fromRgbF(0.1f, 0.1f, 0.1f), 1));
        // Pulled in by half a point on each side to keep the outline inside its own cell.
        painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void GVGradientPresetGridView::chooseAt(QPointF point) {
    if (!delegate_) return;
    // A point on no swatch leaves the earlier choice as it is.
    if (auto config = gradientConfigUnderPoint(point))
        delegate_->gradientPresetGridDidChooseGradient(config, true);
}

void GVGradientPresetGridView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) chooseAt(event->position());
}

// Dragging chooses again at each move, even within one swatch, so the delegate can get the same
// preset many times. The scroll area follows the pointer.
void GVGradientPresetGridView::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    chooseAt(event->position());
    if (QScrollArea *area = scrollArea())
        area->ensureVisible(int(event->position().x()), int(event->position().y()), 0, 0);
}

QMenu *GVGradientPresetGridView::menuForPoint(QPointF point) {
    // The menu is built once and owned by the grid; later calls just refresh the target and the
    // enabled state.
    if (!contextMenu_) {
        contextMenu_ = new QMenu(this);
        deleteGradientItem_ = contextMenu_->addAction(KLLocalizedString("Delete Gradient"));
        QAction *add = contextMenu_->addAction(KLLocalizedString("Add Current Gradient"));
        connect(deleteGradientItem_, &QAction::triggered, this, [this] { deleteGradientAction(); });
        connect(add, &QAction::triggered, this, [this] { addCurrentGradientAction(); });
    }
    // Remembered because the action fires later, when the pointer is over the menu and no longer
    // over the swatch.
    deleteIndex_ = indexOfGradientUnderPoint(point);
    deleteGradientItem_->setEnabled(deleteIndex_ >= 0);
    return contextMenu_;
}

void GVGradientPresetGridView::contextMenuEvent(QContextMenuEvent *event) {
    // popup() returns at once, so the work is left to the connected actions.
    menuForPoint(event->pos())->popup(event->globalPos());
}

void GVGradientPresetGridView::deleteGradientAction() {
    // Checked again because the list may have been reloaded while the menu was open.
    if (deleteIndex_ < 0 || deleteIndex_ >= int(configs_.size())) return;
    configs_.removeAt(deleteIndex_);
    // Cleared so that triggering the action again without a new menu deletes nothing.
    deleteIndex_ = -1;
    writeConfigs();
}

void GVGradientPresetGridView::addCurrentGradientAction() {
    GVGradientConfigPtr current = delegate_ ? delegate_->gradientPresetGridCurrentGradient() : nullptr;
    if (current) addGradientDictionary(current->propertyListRepresentationIncludeColorSpace(true));
}

// New presets go to the end. False means either that the dictionary was rejected, with the list
// untouched, or that the write failed.
bool GVGradientPresetGridView::addGradientDictionary(const QVariantMap &dictionary) {
    // Only a list that makes a gradient with a stop is kept in the file.
    GVGradientConfigPtr check = GVGradientConfig::gradientConfigWithDictionary(dictionary, nullptr);
    if (!check || check->colors().empty()) return false;
    configs_.append(dictionary);
    return writeConfigs();
}

bool GVGradientPresetGridView::writeConfigs() {
    ns::Error error;
    const bool written = GVGradientConfig::writePresetDictionaries(configs_, path_, &error);
    if (!written) {
        GVLog(
            QStringLiteral("Could not write the gradient presets to %1: %2").arg(path_, error.description()));
        KLAlert alert;
        alert.setMessageText(KLLocalizedString("The gradients could not be saved."));
        alert.setInformativeText(error.description());
        alert.addButtonWithTitle(KLLocalizedString("OK"));
        // Blocks until the alert is dismissed; until then the list in memory still holds the
        // unsaved change.
        alert.runModal();
    }
    // Runs after a failure too, which throws away the unsaved change: a deleted swatch comes back
    // if the file still holds it.
    loadSwatches();
    return written;
}

void GVGradientPresetGridView::dragEnterEvent(QDragEnterEvent *event) {
    // Any data is accepted while dragging, and its content is examined at the drop. Copy tells the
    // source to keep its own gradient.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void GVGradientPresetGridView::dragMoveEvent(QDragMoveEvent *event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void GVGradientPresetGridView::dropEvent(QDropEvent *event) {
    GVGradientConfigPtr dropped = GVGradientConfig::gradientConfigFromPasteboard(*event->mimeData(), nullptr);
    // The null test comes first, so data without a gradient is refused before it is used. A failed
    // write also refuses the drop.
    if (!dropped || !addGradientDictionary(dropped->propertyListRepresentationIncludeColorSpace(true))) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
