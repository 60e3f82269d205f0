// One row of the layers list: what it shows for its layer, where each control sits, and what a click
// on each control does. The solo view of the eye (Alt-click shows one layer alone) is kept per
// document in memory only and never saved; layers added meanwhile keep their visibility when it ends.

#include "window/GVLayersListCellViewController.h"

#include "ci/CIFilter.h"
#include "ci/CIImage.h"
#include "document/GVDocument.h"
#include "foundation/GVTheme.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/UserDefaults.h"
#include "window/GVLayersListController.h"
#include "window/GVWindowImages.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <map>
#include <set>

namespace {

// The static inside the function is built on first use, so a handler may be installed at any point
// of start-up. The slot starts empty and callers test it: without a handler here,
// thumbnailMouseDown falls back to makeSelectionMaskFromLayer.
GVLayersListCellViewController::SelectionFromLayerHandler &selectionHandler() {
    static GVLayersListCellViewController::SelectionFromLayerHandler handler;
    return handler;
}
GVLayersListCellViewController::PaletteHandler &filtersHandler() {
    static GVLayersListCellViewController::PaletteHandler handler;
    return handler;
}
GVLayersListCellViewController::PaletteHandler &processorHandler() {
    static GVLayersListCellViewController::PaletteHandler handler;
    return handler;
}
GVLayersListCellViewController::ProcessingChain &processingChain() {
    static GVLayersListCellViewController::ProcessingChain chain;
    return chain;
}
// Every cell repaints through this one list. The entries are QPointers, which turn null when an
// outline is destroyed, so readers must skip null entries.
std::vector<QPointer<GVLayersListOutlineView>> &outlines() {
    static std::vector<QPointer<GVLayersListOutlineView>> list;
    return list;
}

// The solo view's memory: per document, the visibility each layer had before it began. The document
// and the layers are held weakly: a solo view of a closed document is forgotten, and a new document or
// layer made at a freed one's address never takes its place.
struct SoloState {
    // Tells a live document from a freed one whose address is still a key of the map; an expired
    // entry counts as no solo view.
    std::weak_ptr<GVDocumentInterface> document;
    // The address finds the entry quickly, the weak pointer beside it proves that it is still the
    // same layer, and the bool is the visibility to put back.
    std::map<const GVLayer *, std::pair<std::weak_ptr<GVLayer>, bool>> visibility;
};
// Keyed by the document's address. An address alone proves nothing after the document is freed, so
// readers also look at SoloState::document.
std::map<const void *, SoloState> &soloStates() {
    static std::map<const void *, SoloState> states;
    return states;
}

// Answers 0 while no chain is installed, which leaves the processor button out of both the layout
// and the clicks.
int processCount(const GVLayer &layer) {
    return processingChain().count ? processingChain().count(layer) : 0;
}

// Null when the layer has no canvas or its canvas does not offer these services; callers must test
// the result.
GVLayerCanvasServices *servicesOf(const GVLayer &layer) {
    return dynamic_cast<GVLayerCanvasServices *>(layer.canvas().get());
}

// The selection from the layer's pixels as they show (its filters applied), or from its mask's grey
// levels: white wherever the layer covers the canvas, with the layer's alpha. Shift adds to the
// present selection. The canvas makes it through its services; without a canvas nothing happens.
void makeSelectionMaskFromLayer(const std::shared_ptr<GVLayer> &layer, bool fromMask) {
    auto *services = layer ? servicesOf(*layer) : nullptr;
    if (!services) return;
    // Must come before the images are read below, so that the coverage is taken from the layer as
    // it stands once editing has ended.
    layer->endEditing();
    ci::CIImagePtr coverage;
    // A mask that has no image leaves coverage null and the method stops below; it does not fall
    // back to the layer's own pixels.
    if (fromMask && layer->mask()) {
        if (auto image = layer->mask()->CIImage())
            coverage = image->imageByApplyingFilter(QStringLiteral("CIMaskToAlpha"));
    } else if (auto image = layer->CIImage()) {
        coverage = layer->CIImageWithLayerStylesAppliedFromCIImage(image, nullptr, 1);
    }
    if (!coverage) return;
    // A colour image has no bounds of its own, so it is cropped to the coverage's extent to give a
    // finite image.
    const ci::CIImagePtr white =
        ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))->imageByCroppingToRect(coverage->extent());
    // Source-in keeps the white only as far as the coverage is opaque: where coverage has alpha
    // 0.5 the result is white at alpha 0.5, and where it is transparent nothing remains.
    const ci::CIImagePtr shape =
        white->imageByApplyingFilter(QStringLiteral("CISourceInCompositing"),
                                     {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(coverage)}});
    // The mode is 1 (add) only when Shift is down and a selection exists; otherwise it is 0, so
    // Shift with nothing selected acts like a plain click.
    services->setSelectionMaskWithImage(shape,
                                        KLEventAdditions::shiftKeyDown() && services->hasSelection() ? 1 : 0);
}

QImage templated(const QString &name, QSize size, const QColor &color) {
    const QImage base = GVWindowImageNamed(name, size, 1);
    return GVTemplatedImageWithColorName(color, base, name, 1);
}

} // namespace

// The layer must already be owned by a shared_ptr, or weak_from_this() gives an empty pointer and
// the cell acts as if its layer were gone. The cell holds the layer weakly, so each method locks
// it first and copes with null.
GVLayersListCellViewController::GVLayersListCellViewController(GVLayer &layer)
    : layer_(layer.weak_from_this()) {
    // Follows its own layer only.
    auto &center = ns::NotificationCenter::defaultCenter();
    // The layer's address is the filter handed to the centre, so a change to another layer does
    // not run these blocks.
    const void *object = &layer;
    // The blocks capture this, so no registration may outlive the cell; observers_ keeps each
    // token together with its centre.
    auto observe = [&](const QString &name, std::function<void()> block) {
        observers_.emplace_back(
            center, center.addObserverForName(name, object, [block](const ns::Notification &) { block(); }));
    };
    // A new thumbnail needs only a repaint, since paint fetches the image itself; the
    // notifications below can change the cached image names and go through updateButtons.
    observe(GVLayerThumbnailChangeNotification, [this] { setNeedsDisplay(); });
    observe(GVLayerLockDidToggleNotification, [this] { layerLockDidChangeNotification(); });
    for (const QString &name :
         {GVLayerVisibilityDidChangeNotification, GVLayerStyleDidChangeNotification,
          GVLayerMaskLinkedChangedNotification, GVLayerNameChangeNotification,
          QStringLiteral("GVLayerProcessCountDidChangeNotification"), GVLayerAttributeChangeNotification})
        observe(name, [this] { updateButtons(); });
    // Fills the cached image names once, because no notification has come yet and paint draws the
    // eye from visibleImage_.
    updateButtons();
}

GVLayersListCellViewController::~GVLayersListCellViewController() = default;

std::shared_ptr<GVLayersListCellViewController>
GVLayersListCellViewController::cellViewControllerWithLayer(GVLayer &layer) {
    return std::make_shared<GVLayersListCellViewController>(layer);
}

// Must run before layers make their cells: forLayer and the lock refresh cast a layer's cell to
// this class and get null for a cell of another kind.
void GVLayersListCellViewController::registerWithLayers() {
    GVSetLayerListCellFactory([](GVLayer &layer) -> std::shared_ptr<GVLayerListCellInterface> {
        return cellViewControllerWithLayer(layer);
    });
}

// Replaces the handler for all cells at once; an empty one brings back the built-in selection.
void GVLayersListCellViewController::setMakeSelectionFromLayerHandler(SelectionFromLayerHandler handler) {
    selectionHandler() = std::move(handler);
}
void GVLayersListCellViewController::setShowLayerFiltersHandler(PaletteHandler handler) {
    filtersHandler() = std::move(handler);
}
void GVLayersListCellViewController::setShowShapeProcessorHandler(PaletteHandler handler) {
    processorHandler() = std::move(handler);
}
// The chain's count, enabled and setEnabled are each tested before they are called, so a chain may
// leave some of them empty.
void GVLayersListCellViewController::setProcessingChain(ProcessingChain chain) {
    processingChain() = std::move(chain);
}

// Drops the entries of destroyed outlines before adding, so the list does not grow as windows come
// and go.
void GVLayersListCellViewController::registerOutline(GVLayersListOutlineView *outline) {
    auto &list = outlines();
    std::erase_if(list, [](const QPointer<GVLayersListOutlineView> &p) { return !p; });
    list.emplace_back(outline);
}

void GVLayersListCellViewController::unregisterOutline(GVLayersListOutlineView *outline) {
    std::erase_if(outlines(),
                  [outline](const QPointer<GVLayersListOutlineView> &p) { return !p || p == outline; });
}

// An entry whose document has been freed answers false even while it still sits in the map; the
// next Alt-click clears it away.
bool GVLayersListCellViewController::soloViewIsOn(const void *document) {
    const auto it = soloStates().find(document);
    return it != soloStates().end() && !it->second.document.expired();
}

// ---- Refreshing ----

void GVLayersListCellViewController::updateButtons() {
    auto layer = layer_.lock();
    if (!layer) return;
    // The image names are worked out here and kept, and paint only reads them. A change of state
    // that does not lead to this method therefore leaves the old icon in the row.
    visibleImage_ =
        layer->visible() ? QStringLiteral("template.visible") : QStringLiteral("template.invisible");
    // Empty both without a mask and with an unlinked one. The layout keeps the link's place
    // whenever there is a mask, so a click there can link it again.
    linkImage_ = layer->mask() && layer->maskIsLinked() ? QStringLiteral("template.addsmall") : QString();
    // Three cases: no styles gives no icon, styles that show give the fx icon, and styles switched
    // off give the disabled one.
    styleImage_ = layer->styleChain().empty() ? QString()
                  : layer->showStyleChain()   ? QStringLiteral("template.fx")
                                              : QStringLiteral("template.fxdisabled");
    // Counts as off while the chain has no enabled function, so a layer with processors then gets
    // the disabled icon.
    const bool processesOn = processingChain().enabled && processingChain().enabled(*layer);
    processorImage_ = processCount(*layer) == 0 ? QString()
                      : processesOn             ? QStringLiteral("template.p")
                                                : QStringLiteral("template.pdisabled");
    setNeedsDisplay();
}

// The lock's image is not cached: lockImageName asks the layer at each paint, so the children
// mainly need the repaint that ends updateButtons. Children without a cell are passed over and
// none is made for them.
void GVLayersListCellViewController::layerLockDidChangeNotification() {
    updateButtons();
    auto layer = layer_.lock();
    if (!layer || !layer->isGroup()) return;
    // A group's lock shows on every layer inside it.
    for (const auto &child : layer->asGroup()->allLayers())
        if (auto cell = std::dynamic_pointer_cast<GVLayersListCellViewController>(
                child->layerListCellViewControllerIfExists()))
            cell->layerLockDidChangeNotification();
}

// Null for a null layer, and also when the layer's cell is not of this class.
std::shared_ptr<GVLayersListCellViewController>
GVLayersListCellViewController::forLayer(const std::shared_ptr<GVLayer> &layer) {
    if (!layer) return nullptr;
    return std::dynamic_pointer_cast<GVLayersListCellViewController>(layer->layerListCellViewController());
}

// Repaints the layer's row in every registered outline whose model knows the layer, as the same
// layer can be listed in more than one of them.
void GVLayersListCellViewController::setNeedsDisplay() const {
    auto layer = layer_.lock();
    if (!layer) return;
    for (const auto &outline : outlines()) {
        // Skips outlines already destroyed and those without a list controller, which have no
        // model to ask.
        if (!outline || !outline->listController()) continue;
        const QModelIndex index = outline->listController()->model()->indexForLayer(layer.get());
        // visualRect starts after the indentation, while the whole row has to be redrawn. The
        // rectangle is widened by 20 indentation steps to the left (320 pixels at a step of 16)
        // and by 10000 to the right; the viewport clips the rest.
        if (index.isValid())
            outline->viewport()->update(
                outline->visualRect(index).adjusted(-outline->indentation() * 20, 0, 10000, 0));
    }
}

// ---- What the row shows ----

QString GVLayersListCellViewController::visibleImageName() const {
    return visibleImage_;
}

// Asks isLocked(), which also answers for a lock on an enclosing group, so a layer can show the
// lock without being locked itself.
QString GVLayersListCellViewController::lockImageName(bool selectedInTable) const {
    auto layer = layer_.lock();
    if (!layer || !layer->isLocked()) return {};
    return selectedInTable ? QStringLiteral("locked-layer-highlight") : QStringLiteral("locked-layer");
}

QString GVLayersListCellViewController::linkImageName() const {
    return linkImage_;
}
QString GVLayersListCellViewController::styleChainImageName() const {
    return styleImage_;
}
QString GVLayersListCellViewController::shapeProcessorImageName() const {
    return processorImage_;
}

QString GVLayersListCellViewController::name() const {
    auto layer = layer_.lock();
    return layer ? layer->layerName() : QString();
}

QFont GVLayersListCellViewController::nameFont(const QFont &base) const {
    const QVariant size =
        ns::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("layersListFontSize"));
    // With no stored size the list's own font is used unchanged.
    if (!size.isValid()) return base;
    QFont font = base;
    // A stored 9 becomes 11 and a stored 20 becomes 16; a value that is not a number reads as 0
    // and so gives 11.
    font.setPointSizeF(std::clamp(size.toDouble(), 11.0, 16.0));
    return font;
}

// Answers 0 for no band, 1 for the layer's thumbnail and 2 for the mask's; paint compares against
// these numbers. Without a mask there is nothing to choose between, hence 0. A group whose mask is
// not selected also gives 0, as its folder icon carries no band.
int GVLayersListCellViewController::markedThumbnail() const {
    auto layer = layer_.lock();
    if (!layer || !layer->mask()) return 0;
    if (layer->maskIsSelected()) return 2;
    return layer->isGroup() ? 0 : 1;
}

// ---- Layout ----

GVLayersListCellViewController::Layout GVLayersListCellViewController::layoutElements(QSize rowSize) const {
    // Both paint and mouseDown take their rectangles from here, which keeps the clickable places
    // on the drawn ones. Coordinates are relative to the row's top left corner. If the layer is
    // gone, the optional controls are left out.
    Layout l;
    auto layer = layer_.lock();
    const int W = rowSize.width(), H = rowSize.height();
    auto centred = [H](int h) { return (H - h) / 2; };
    l.eye = QRect(0, centred(EyeSize), EyeSize, EyeSize);
    // QRect::right() is the last pixel inside the rectangle, so + 1 gives the true edge; the 4 is
    // the gap after the eye.
    l.thumbnail = QRect(l.eye.right() + 1 + 4, centred(ThumbnailSize), ThumbnailSize, ThumbnailSize);
    int textStart = l.thumbnail.right() + 1;
    l.showsMask = layer && layer->mask();
    if (l.showsMask) {
        l.link = QRect(l.thumbnail.right() + 1, centred(ButtonSize), LinkWidth, ButtonSize);
        l.maskThumbnail =
            QRect(l.thumbnail.right() + 1 + LinkWidth, centred(ThumbnailSize), ThumbnailSize, ThumbnailSize);
        textStart = l.maskThumbnail.right() + 1;
    }
    // The controls are stacked from the right edge inwards: lock, then processors, then styles.
    // Each one shown moves right by ButtonSize, so a hidden one leaves no gap.
    int right = W - Margin;
    l.showsLock = layer && layer->isLocked();
    if (l.showsLock) {
        l.lock = QRect(right - ButtonSize, centred(ButtonSize) - 2, ButtonSize, ButtonSize);
        right -= ButtonSize;
    }
    l.showsShapeProcessor = layer && processCount(*layer) > 0;
    if (l.showsShapeProcessor) {
        l.shapeProcessor = QRect(right - ButtonSize, centred(ButtonSize), ButtonSize, ButtonSize);
        right -= ButtonSize;
    }
    l.showsStyleChain = layer && !layer->styleChain().empty();
    if (l.showsStyleChain) {
        l.styleChain = QRect(right - ButtonSize, centred(ButtonSize), ButtonSize, ButtonSize);
        right -= ButtonSize;
    }
    // The width taken at the right, margin included. With W 200, right 160 and x 80, R is 40 and
    // the name gets 200 - 80 - 40 = 80.
    const int R = W - right;
    const int x = textStart + 4;
    // A row too narrow for its controls gives the name a width of 0 instead of a negative one.
    l.name = QRect(x, centred(NameHeight) + 1, std::max(0, W - x - R), NameHeight);
    return l;
}

// ---- Drawing ----

void GVLayersListCellViewController::drawThumbnail(QPainter &painter, const QRect &viewRect,
                                                   const QImage &image, bool isGroup, bool marked) {
    // Without an image the frame is 4 pixels smaller than the view rectangle each way. Otherwise
    // the pixel size is divided by the device pixel ratio: 80 pixels at ratio 2 take 40 units in
    // the row.
    const QSizeF imageSize = image.isNull() ? QSizeF(viewRect.size() - QSize(4, 4))
                                            : QSizeF(image.size()) / image.devicePixelRatio();
    const QRectF t(viewRect.x() + (viewRect.width() - imageSize.width()) / 2,
                   viewRect.y() + (viewRect.height() - imageSize.height()) / 2, imageSize.width(),
                   imageSize.height());
    if (!image.isNull()) painter.drawImage(t, image);
    // The frame lies one unit outside the image, so it does not cover the picture's edge.
    if (!isGroup) {
        painter.setPen(QPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(t.adjusted(-1, -1, 1, 1));
    }
    if (marked) {
        // The mark of the active thumbnail: a translucent white strip over the lowest 6 units with
        // a black line on top of it. It is drawn after the image, which would otherwise hide it.
        const QRectF band(t.left(), t.bottom() - 6, t.width(), 6);
        painter.fillRect(band, QColor::fromRgbF(1, 1, 1, 0.75f));
        painter.fillRect(QRectF(t.left(), band.top() - 1, t.width(), 1), Qt::black);
    }
}

void GVLayersListCellViewController::drawGroupIcon(QPainter &painter, const QRect &viewRect,
                                                   const QColor &color) {
    const QRectF box = QRectF(viewRect).adjusted(viewRect.width() * 0.14, viewRect.height() * 0.24,
                                                 -viewRect.width() * 0.14, -viewRect.height() * 0.2);
    // The tab takes the top fifth of the box and the folder's body starts directly below it.
    const double tab = box.height() * 0.2;
    QPainterPath folder;
    folder.moveTo(box.left(), box.top() + tab);
    folder.lineTo(box.left(), box.top() + 1.5);
    folder.quadTo(box.left(), box.top(), box.left() + 1.5, box.top());
    folder.lineTo(box.left() + box.width() * 0.36, box.top());
    folder.lineTo(box.left() + box.width() * 0.46, box.top() + tab);
    folder.closeSubpath();
    folder.addRoundedRect(QRectF(box.left(), box.top() + tab, box.width(), box.height() - tab), 2, 2);
    // Saved and restored so that the antialiasing, pen and brush set here do not carry over to the
    // rest of the row.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor fill = color;
    fill.setAlphaF(0.18f);
    painter.setBrush(fill);
    QColor line = color;
    line.setAlphaF(0.7f);
    painter.setPen(QPen(line, 1.2));
    // The tab and the body are two closed shapes that meet along an edge; simplified() joins them,
    // so the outline runs round the folder and not across it.
    painter.drawPath(folder.simplified());
    painter.restore();
}

void GVLayersListCellViewController::paint(QPainter &painter, const QRect &rowRect, bool selectedInTable,
                                           bool dark) const {
    auto layer = layer_.lock();
    if (!layer) return;
    const Layout l = layoutElements(rowRect.size());
    painter.save();
    // Moves the origin to the row's corner, because the layout's rectangles are relative to the
    // row.
    painter.translate(rowRect.topLeft());
    const QColor tint = dark ? Qt::white : Qt::black;
    painter.drawImage(l.eye, templated(visibleImage_, l.eye.size(), tint));
    QImage thumbnail;
    const int marked = markedThumbnail();
    if (layer->isGroup()) {
        // A group's thumbnail is its icon: a folder in the row's text colour.
        drawGroupIcon(painter, l.thumbnail, tint);
    } else {
        // If the layer has no thumbnail, the image stays null and drawThumbnail draws just the
        // empty frame.
        if (const cg::ImageRef &image = layer->thumbnail(); image) thumbnail = image->toQImage();
        drawThumbnail(painter, l.thumbnail, thumbnail, false, marked == 1);
    }
    if (l.showsMask) {
        // An unlinked mask draws nothing here, though its link rectangle still takes clicks.
        if (!linkImage_.isEmpty()) painter.drawImage(l.link, templated(linkImage_, l.link.size(), tint));
        QImage maskImage;
        if (const cg::ImageRef &image = layer->mask()->thumbnail(); image) maskImage = image->toQImage();
        drawThumbnail(painter, l.maskThumbnail, maskImage, false, marked == 2);
    }
    if (l.showsLock)
        painter.drawImage(l.lock, GVWindowImageNamed(lockImageName(selectedInTable), l.lock.size(), 1));
    if (l.showsShapeProcessor)
        painter.drawImage(l.shapeProcessor, templated(processorImage_, l.shapeProcessor.size(), tint));
    if (l.showsStyleChain) painter.drawImage(l.styleChain, templated(styleImage_, l.styleChain.size(), tint));
    // The selection behind a row is a pale tint of the accent colour (dark in the dark appearance): the
    // name keeps the appearance's text colour on it.
    painter.setPen(dark ? Qt::white : Qt::black);
    // Set before the name is measured below: fontMetrics() follows the painter's current font, and
    // another font would cut the name at the wrong place.
    painter.setFont(nameFont(painter.font()));
    painter.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(name(), Qt::ElideRight, l.name.width()));
    painter.restore();
}

// ---- Clicks ----

bool GVLayersListCellViewController::mouseDown(QPoint point, QSize rowSize, int clickCount) {
    // The point is relative to the row, like the layout's rectangles. True means that the click
    // was used up here; false leaves it to the caller.
    const Layout l = layoutElements(rowSize);
    if (l.eye.contains(point)) {
        toggleLayerVisiblityAction();
        return true;
    }
    // The click is used up even without Command, when toggleLayerLockedAction changes nothing.
    if (l.showsLock && l.lock.contains(point)) {
        toggleLayerLockedAction();
        return true;
    }
    if (l.showsStyleChain && l.styleChain.contains(point)) {
        layerStylesButtonAction(true);
        return true;
    }
    if (l.showsShapeProcessor && l.shapeProcessor.contains(point)) {
        layerShapeProcessorButtonAction(true);
        return true;
    }
    // Tests showsMask and not the link image, so that an unlinked mask can be linked again by
    // clicking the empty place.
    if (l.showsMask && l.link.contains(point)) {
        layerMaskLinkToggleAction();
        return true;
    }
    if (l.thumbnail.contains(point)) return thumbnailMouseDown(false, clickCount);
    if (l.showsMask && l.maskThumbnail.contains(point)) return thumbnailMouseDown(true, clickCount);
    return false;
}

// Only forgets the remembered state; it does not put any layer's visibility back.
void GVLayersListCellViewController::endSoloView(const void *document) {
    soloStates().erase(document);
}

void GVLayersListCellViewController::toggleLayerVisiblityAction() {
    auto layer = layer_.lock();
    if (!layer) return;
    const auto &doc = layer->document();
    auto base = doc ? doc->baseGroup() : nullptr;
    const void *key = doc.get();
    // A plain click ends the solo view without restoring it: the layers it hid stay hidden and
    // just this one is toggled. A layer without a document or base group also takes this way, even
    // with Alt down.
    if (!KLEventAdditions::optionKeyDown() || !base) {
        endSoloView(key);
        layer->setVisible(!layer->visible());
        return;
    }
    auto &states = soloStates();
    // Clears the entries of freed documents first, so that a new document at an old address does
    // not find a foreign state.
    std::erase_if(states, [](const auto &entry) { return entry.second.document.expired(); });
    if (auto it = states.find(key); it != states.end() && it->second.document.lock() == doc) {
        // A second Alt-click puts back what the solo view hid; layers added meanwhile keep theirs.
        const SoloState state = it->second;
        // Erases the entry that the iterator points to, which is why state was copied out before.
        endSoloView(key);
        for (const auto &each : base->allLayers())
            if (auto found = state.visibility.find(each.get());
                found != state.visibility.end() && found->second.first.lock() == each)
                each->setVisible(found->second.second);
        return;
    }
    // The visibilities are recorded before anything is hidden; afterwards every layer would be
    // remembered as invisible.
    SoloState state;
    state.document = doc;
    for (const auto &each : base->allLayers())
        state.visibility[each.get()] = {each, each->visible()};
    // For a group, its visible layers are collected while they can still be told apart, so that
    // layers already hidden inside it stay hidden in the solo view.
    std::vector<std::shared_ptr<GVLayer>> inside;
    if (auto group = layer->asGroup()) group->putAllVisibleLayersInThisHereArray(inside);
    // Hides the base group with everything in it; the steps below then show again only what the
    // solo view needs.
    base->setVisibilityForSelfAndChildren(false);
    layer->setVisible(true);
    for (const auto &each : inside)
        each->setVisible(true);
    // The groups around the layer were hidden with the rest, and the layer cannot be seen unless
    // they are visible too.
    for (const auto &group : base->groupsForLayer(layer.get()))
        group->setVisible(true);
    states[key] = std::move(state);
}

// Without Command the click does nothing. The toggle works on the layer's own flag, locked(), and
// not on isLocked(); under a locked group the icon therefore stays even after the layer's own lock
// is released.
void GVLayersListCellViewController::toggleLayerLockedAction() {
    auto layer = layer_.lock();
    if (!layer || !KLEventAdditions::commandKeyDown()) return;
    layer->setLocked(!layer->locked());
}

void GVLayersListCellViewController::layerStylesButtonAction(bool fromMouse) {
    auto layer = layer_.lock();
    if (!layer) return;
    // Option alone switches the styles on or off; any other click from the mouse opens the filters
    // through the installed handler, if there is one.
    if (KLEventAdditions::onlyOptionKeyDown()) {
        layer->setShowStyleChain(!layer->showStyleChain());
        return;
    }
    if (fromMouse && filtersHandler()) filtersHandler()(layer);
}

void GVLayersListCellViewController::layerShapeProcessorButtonAction(bool fromMouse) {
    auto layer = layer_.lock();
    if (!layer || processCount(*layer) == 0) return;
    if (KLEventAdditions::onlyOptionKeyDown()) {
        // Toggling needs both functions: enabled to read the present state and setEnabled to store
        // its opposite.
        if (processingChain().setEnabled && processingChain().enabled)
            processingChain().setEnabled(*layer, !processingChain().enabled(*layer));
        // Recomputes the icon at once from the new state instead of relying on a notification from
        // the chain.
        updateButtons();
        return;
    }
    if (fromMouse && processorHandler()) processorHandler()(layer);
}

void GVLayersListCellViewController::layerMaskLinkToggleAction() {
    auto layer = layer_.lock();
    if (!layer) return;
    // A locked layer, which includes one inside a locked group, keeps its link and shows the
    // warning instead.
    if (layer->isLocked()) {
        layer->showLockedWarning();
        return;
    }
    layer->setMaskIsLinked(!layer->maskIsLinked());
    if (auto *services = servicesOf(*layer)) services->updateCursorRects();
}

void GVLayersListCellViewController::layerNameDidChangeAction(const QString &text) {
    auto layer = layer_.lock();
    if (!layer) return;
    if (layer->isLocked()) {
        layer->showLockedWarning();
        // The name is refused, so the row is repainted with the one the layer still has.
        updateButtons();
        return;
    }
    // Ending the edit without a change must not name an undo step or announce a rename.
    if (text == layer->layerName()) return;
    layer->setLayerName(text);
    if (auto document = layer->document()) document->setUndoActionName(KLLocalizedString("Rename Layer"));
}

bool GVLayersListCellViewController::thumbnailMouseDown(bool isMask, int clickCount) {
    auto layer = layer_.lock();
    if (!layer) return false;
    const bool option = KLEventAdditions::optionKeyDown();
    const bool command = KLEventAdditions::commandKeyDown();
    // Tested first, so Shift on the mask's thumbnail switches the mask on or off even with Command
    // down. Shift with Command on the layer's thumbnail goes on to the selection below, where
    // Shift means add.
    if (isMask && layer->mask() && KLEventAdditions::shiftKeyDown()) {
        layer->setMaskIsEnabled(!layer->maskIsEnabledFlag());
        setNeedsDisplay();
        return true;
    }
    const bool hasPixels = layer->isBitmap() || layer->isShape() || layer->isGroup() || layer->isLinked();
    // Command-click or a double click makes a selection. Option rules out both, so that
    // Option-click on a mask reaches the code below that shows the mask directly.
    if (((command && !option) || (clickCount == 2 && !option)) && hasPixels) {
        if (!layer->document()) return true;
        // An installed handler replaces the built-in selection altogether. The second argument is
        // true only if the mask was clicked and still exists.
        if (selectionHandler())
            selectionHandler()(layer, isMask && layer->mask());
        else
            makeSelectionMaskFromLayer(layer, isMask && layer->mask());
        return true;
    }
    if (layer->mask()) {
        auto *services = servicesOf(*layer);
        if (isMask) {
            // Selecting the mask announces the change of the active layer itself, once.
            if (!layer->maskIsSelected()) layer->setMaskIsSelected(true);
            // Choosing the mask also switches it on again if a Shift-click had switched it off.
            layer->setMaskIsEnabled(true);
            // Option toggles the direct view of the mask. A plain click toggles it only if the
            // canvas is already drawing this layer's mask alone, which leaves that view.
            if (option)
                layer->toggleMaskDirectVisible();
            else if (services && services->layerToDrawMaskOnlyOf() == layer)
                layer->toggleMaskDirectVisible();
        } else {
            // A click on the layer's own thumbnail makes the layer the target again and ends the
            // direct view of the mask.
            layer->setMaskIsSelected(false);
            layer->cancelMaskDirectVisible();
        }
        if (services) services->updateCursorRects();
        setNeedsDisplay();
    }
    // A plain click answers false even when it changed the mask's selection, so the caller can
    // still handle the row; with Command down it counts as used up.
    return command;
}
