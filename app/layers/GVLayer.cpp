/*
 * Implements the common core of an image layer: undoable attributes, change announcements, redraw
 * requests, and storage as database rows or a property list. An undoable setter ignores an equal
 * value, registers its own inverse, stores the new value and then announces it. Announcements and
 * redraw rectangles climb from group to group through parentGroup, which searches down from the
 * document's base group, so nearly everything depends on document_ being set. Redraw rectangles
 * can also be collected in one pending union and sent at a commit. The filter chain is translated
 * for storage by process-wide coders, which must be installed before layers are read to get live
 * filters.
 */
#include "layers/GVLayer.h"

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSStringAdditions.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "ns/NotificationCenter.h"
#include "ns/PropertyList.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

const QString GVLayerChangeNotification = QStringLiteral("GVLayerChangeNotification");
const QString GVLayerAttributeChangeNotification = QStringLiteral("GVLayerAttributeChangeNotification");
const QString GVLayerVisibilityDidChangeNotification =
    QStringLiteral("GVLayerVisibilityDidChangeNotification");
const QString GVLayerLockDidToggleNotification = QStringLiteral("GVLayerLockDidToggleNotification");
const QString GVLayerNameChangeNotification = QStringLiteral("GVLayerNameChangeNotification");

// These strings are the row names in layer_attributes. Changing one would leave the rows of
// existing documents unread.
const QString GVLayerVisibleTag = QStringLiteral("visible");
const QString GVLayerLockedTag = QStringLiteral("locked");
const QString GVLayerBlendModeTag = QStringLiteral("blendMode");
const QString GVLayerOpacityTag = QStringLiteral("opacity");
const QString GVLayerMaskLinkedTag = QStringLiteral("orvia.maskLinked");
const QString GVLayerMaskEnabledTag = QStringLiteral("orvia.maskEnabled");
const QString GVLayerStyleEnabledTag = QStringLiteral("orvia.layerStylesEnabled");
const QString GVLayerStyleChainSelectionBlendModeTag = QStringLiteral("orvia.styleChainSelectionBlendMode");
const QString GVLayerStyleListTag = QStringLiteral("orvia.layerStylesList");
const QString GVLayerSmartExportTag = QStringLiteral("orvia.smartLayerExportPropertyList");
const QString GVLayerCompositeTag = QStringLiteral("composite");
const QString GVLayerShouldApplyLayerFiltersKey = QStringLiteral("applyLayerFilters");

namespace {

// The function-local static is built on first use, so coders can be installed from another file's
// start-up code without depending on the order of static initialisation.
GVLayerFilterChainCoders &filterChainCoders() {
    static GVLayerFilterChainCoders coders;
    return coders;
}

// The blend modes' stored names and display names, as the native file knows them. The first name of
// a mode is the one written; the others are read as well.
struct BlendModeName {
    int mode;
    const char *name;
    const char *displayName;
};
// Where a mode has two names, the order of its entries matters, because a lookup by mode stops at
// the first match. "linearBurn" is read as 26 and written back as "plusDarker".
constexpr BlendModeName blendModeNames[] = {
    {-1, "passThrough", "Pass Through"},
    {0, "normal", "Normal"},
    {1, "multiply", "Multiply"},
    {2, "screen", "Screen"},
    {3, "overlay", "Overlay"},
    {4, "darken", "Darken"},
    {5, "lighten", "Lighten"},
    {6, "colorDodge", "Color Dodge"},
    {7, "colorBurn", "Color Burn"},
    {8, "softLight", "Soft Light"},
    {9, "hardLight", "Hard Light"},
    {10, "difference", "Difference"},
    {11, "exclusion", "Exclusion"},
    {12, "hue", "Hue"},
    {13, "saturation", "Saturation"},
    {14, "color", "Color"},
    {15, "luminosity", "Luminosity"},
    {16, "clear", "Clear"},
    {17, "copy", "Copy"},
    {18, "sourceIn", "Source In"},
    {19, "sourceOut", "Source Out"},
    {20, "sourceAtop", "Source Atop"},
    {21, "destinationOver", "Destination Over"},
    {21, "destintionOver", "Destination Over"},
    {22, "destinationIn", "Destination In"},
    {23, "destinationOut", "Destination Out"},
    {24, "destinationAtop", "Destination Atop"},
    {25, "xor", "Xor"},
    {26, "plusDarker", "Plus Darker"},
    {26, "linearBurn", "Plus Darker"},
    {27, "plusLighter", "Plus Lighter"},
    {27, "linearDodge", "Plus Lighter"},
    {501, "divide", "Divide"},
    {504, "lighterColor", "Lighter Color"},
    {505, "darkerColor", "Darker Color"},
    {506, "subtract", "Subtract"},
    {507, "hardmix", "Hardmix"},
    {508, "mask", "Mask"},
    {509, "pinLight", "Pin Light"},
    {510, "vividLight", "Vivid Light"},
    {511, "linearLight", "Linear Light"},
    {512, "copyOpaqueOnly", "Copy Opaque Only"},
};

const BlendModeName *blendModeEntry(int mode) {
    for (const auto &entry : blendModeNames)
        if (entry.mode == mode) return &entry;
    return nullptr;
}

// A mode outside the table is written as "unknown", which readFromDatabase turns into pass-through
// for a group and normal for other layers.
QString stringForBlendMode(int mode) {
    const BlendModeName *entry = blendModeEntry(mode);
    return entry ? QString::fromLatin1(entry->name) : QStringLiteral("unknown");
}

// The match is exact and case-sensitive. A name that is not in the table gives 0, the normal mode.
int blendModeForString(const QString &name) {
    for (const auto &entry : blendModeNames)
        if (name == QLatin1String(entry.name)) return entry.mode;
    return 0;
}

// A mode outside the table is shown as its number, so the undo menu still has something to print.
QString displayNameForBlendMode(int mode) {
    const BlendModeName *entry = blendModeEntry(mode);
    return entry ? KLLocalizedString(entry->displayName) : QString::number(mode);
}

QVariant storedBool(bool value) {
    return QVariant(qint64(value ? 1 : 0));
}

// Line breaks of any convention become one blank each.
QString nameWithoutLineBreaks(QString name) {
    // The pair must go first: "a\r\nb" becomes "a b", whereas replacing the single characters
    // first would leave two blanks.
    name.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return name;
}

// The argument is taken by value, so the caller's chain keeps its order and only the returned copy
// is turned round.
template <class T> std::vector<T> reversed(std::vector<T> items) {
    std::reverse(items.begin(), items.end());
    return items;
}

QVariantList reversed(QVariantList items) {
    std::reverse(items.begin(), items.end());
    return items;
}

} // namespace

// The two identifiers are generated separately. The layer identifier keys the database rows and
// the selection, while the session identifier is replaced at every announced change.
GVLayer::GVLayer()
    : layerId_(klStringWithUUID()), sessionId_(klStringWithUUID()), layerName_(QStringLiteral("")) {}

GVLayer::~GVLayer() = default;

std::shared_ptr<GVLayer> GVLayer::layerWithSize(QSizeF,
                                                const std::shared_ptr<GVDocumentInterface> &document) {
    auto layer = std::make_shared<GVLayer>();
    layer->setDocument(document);
    return layer;
}

// Replaces the coders for all layers at once. It does not convert lists that layers already hold
// in storedStyleList_.
void GVLayer::setFilterChainCoders(GVLayerFilterChainCoders coders) {
    filterChainCoders() = std::move(coders);
}

const GVLayerFilterChainCoders &GVLayer::installedFilterChainCoders() {
    return filterChainCoders();
}

// ---- Kind and tree ------------------------------------------------------------------------------

std::shared_ptr<GVGroupLayer> GVLayer::asGroup() {
    // Both the type code and the real class must agree, otherwise the result is null. Like
    // hostIfMask, this needs a layer owned by a shared_ptr, since shared_from_this throws without
    // one.
    return isGroup() ? std::dynamic_pointer_cast<GVGroupLayer>(shared_from_this()) : nullptr;
}

std::shared_ptr<GVLayer> GVLayer::hostIfMask() {
    // A mask whose host is gone answers itself, so callers get a layer in every case.
    if (isMask())
        if (auto host = hostLayer()) return host;
    return shared_from_this();
}

// Passing null detaches the layer. The mask has to follow, or it would go on holding the old
// document and registering undo there.
void GVLayer::setDocument(const std::shared_ptr<GVDocumentInterface> &document) {
    document_ = document;
    if (mask_) mask_->setDocument(document);
}

void GVLayer::documentIsClosing() {
    // Goes through the virtual setter, so a subclass that overrides setDocument also sees the
    // detachment.
    setDocument(nullptr);
}

// No parent pointer is stored. Each call searches the tree again, so the answer follows every
// regrouping, but repeated calls in a loop cost a search each.
std::shared_ptr<GVGroupLayer> GVLayer::parentGroup() const {
    if (!document_) return nullptr;
    auto base = document_->baseGroup();
    // The base group is in no group: no need to search the whole tree for it.
    if (!base || base.get() == this) return nullptr;
    return base->groupForLayer(this);
}

// Zero stands both for the bottom layer and for no parent, so a caller that must tell them apart
// has to ask parentGroup first.
size_t GVLayer::indexInGroup() const {
    auto parent = parentGroup();
    if (!parent) return 0;
    const auto &siblings = parent->layers();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return i;
    return 0;
}

std::shared_ptr<GVLayer> GVLayer::removeFromGroup() {
    // Taken before the removal because the group may hold the last strong reference. Without it
    // the layer could be destroyed inside this call.
    auto self = shared_from_this();
    if (auto parent = parentGroup()) parent->removeLayer(self);
    return self;
}

bool GVLayer::isSelected() const {
    return document_ && document_->selectedLayerIDs().contains(layerId_);
}

ns::UndoManager *GVLayer::undoManager() const {
    return document_ ? document_->undoManager() : nullptr;
}

std::shared_ptr<GVCanvasInterface> GVLayer::canvas() const {
    return document_ ? document_->canvas() : nullptr;
}

void GVLayer::registerUndo(std::function<void(GVLayer &)> inverse) {
    ns::UndoManager *manager = undoManager();
    // Locking the weak pointer gives null for a layer that no shared_ptr owns, for example during
    // construction, where shared_from_this would throw. The request is then dropped without an
    // error.
    auto self = weak_from_this().lock();
    if (!manager || !self) return;
    manager->registerUndoWithTarget(self, [inverse = std::move(inverse)](GVLayer &layer) { inverse(layer); });
}

void GVLayer::postNotification(const QString &name) {
    ns::NotificationCenter::defaultCenter().postNotificationName(name, this);
}

void GVLayer::renewSessionId() {
    sessionId_ = klStringWithUUID();
}

// ---- Setters with undo ----------------------------------------------------------------------------

void GVLayer::setVisible(bool visible) {
    // Leaving early keeps an unchanged value from adding an undo step, a notification or a redraw.
    if (visible == visible_) return;
    const bool old = visible_;
    // The old value is captured by copy. The inverse calls this same setter, so running it
    // registers the opposite step in turn and repeats all the announcements.
    registerUndo([old](GVLayer &layer) { layer.setVisible(old); });
    visible_ = visible;
    endEditing();
    didChange();
    // Showing a layer inside hidden groups shows the groups.
    if (visible)
        if (auto parent = parentGroup()) parent->setVisiblityForAllParentGroups(true);
    // The rebuild is requested after the enclosing groups were told to show, so that the
    // compositing is made from the new visibility of the whole path.
    didCompositeChange();
    postNotification(GVLayerVisibilityDidChangeNotification);
    if (auto c = canvas()) c->setSurfaceNeedsDisplay();
    if (document_) document_->setUndoActionName(KLLocalizedString("Layer Visibility"));
}

void GVLayer::setLocked(bool locked) {
    if (locked == locked_) return;
    const bool old = locked_;
    registerUndo([old](GVLayer &layer) { layer.setLocked(old); });
    locked_ = locked;
    // The lock does not alter the picture, so no compositing rebuild is requested here, unlike for
    // opacity and blend mode.
    didAttributeChange();
    postNotification(GVLayerLockDidToggleNotification);
}

void GVLayer::setOpacity(float opacity) {
    // The tolerance absorbs rounding from sliders and stored values: going from 0.5 to 0.5000005
    // changes nothing and adds no undo step.
    if (std::fabs(double(opacity) - double(opacity_)) <= 0.000001) return;
    const float old = opacity_;
    registerUndo([old](GVLayer &layer) { layer.setOpacity(old); });
    opacity_ = opacity;
    if (document_) document_->setUndoActionName(KLLocalizedString("Opacity Change"));
    didAttributeChange();
    didCompositeChange();
}

void GVLayer::setCompositingMode(int mode) {
    if (mode == compositingMode_) return;
    const int old = compositingMode_;
    registerUndo([old](GVLayer &layer) { layer.setCompositingMode(old); });
    compositingMode_ = mode;
    // The action name is built from the display name and a suffix that brings its own leading
    // blank. Mode 1 gives "Multiply Blend" in the untranslated form, and a mode outside the table,
    // such as 600, gives "600 Blend".
    if (document_)
        document_->setUndoActionName(
            QStringLiteral("%1%2").arg(displayNameForBlendMode(mode), KLLocalizedString(" Blend")));
    didAttributeChange();
    didCompositeChange();
}

void GVLayer::setLayerName(const QString &name) {
    if (name.isNull() || name == layerName_) return;
    const QString old = layerName_;
    registerUndo([old](GVLayer &layer) { layer.setLayerName(old); });
    layerName_ = nameWithoutLineBreaks(name);
    // A name does not affect pixels, so didChange is not called: session identifier, caches and
    // thumbnail stay valid. The dirty flag is therefore set by hand below, even for a detached
    // layer.
    postNotification(GVLayerNameChangeNotification);
    dirty_ = true;
}

// ---- Change announcement --------------------------------------------------------------------------

void GVLayer::didAttributeChange() {
    // This notification goes out even from a layer without a document. The didChange that follows
    // stops there by itself.
    postNotification(GVLayerAttributeChangeNotification);
    didChange();
}

void GVLayer::didCompositeChange() {
    // Without a render-farm node of its own the layer asks the canvas to rebuild the compositing.
    if (auto c = canvas()) c->rebuildRF();
}

void GVLayer::didChange() {
    // A detached layer stops here, so it is not marked dirty and drops no caches. This lets a
    // layer be filled before its document is set without looking edited.
    if (!document_) return;
    // Renewed before the notification, so observers that compare identifiers already see the new
    // state.
    renewSessionId();
    postNotification(GVLayerChangeNotification);
    // Each parent repeats the same steps and calls its own parent. The climb ends at the base
    // group, for which parentGroup answers null.
    if (auto parent = parentGroup()) parent->didChange();
    updateChangeCount();
    // Caches go before the thumbnail, because dropping the thumbnail schedules a rebuild that must
    // not pick up old pixels.
    clearCaches();
    setThumbnail(nullptr);
    layerDidChangeInList();
}

void GVLayer::didChangeInRect(const QRectF &canvasRect) {
    if (!document_) return;
    renewSessionId();
    // The rectangle is meaningful only while the announcement runs. It is set before the post and
    // emptied after the parents have been told, so observers must read it during the notification.
    changeRect_ = canvasRect;
    postNotification(GVLayerChangeNotification);
    // Parents get the rectangle grown by the filters, since a shadow or blur changes pixels
    // outside the edited area. The layer's own caches are cleared only for the original rectangle.
    const QRectF grown = expandUpdateRectToCoverLayerStyles(canvasRect);
    if (auto parent = parentGroup()) parent->didChangeInRect(grown);
    changeRect_ = QRectF();
    updateChangeCount();
    clearCachesInCanvasRect(canvasRect);
    setThumbnail(nullptr);
}

QRectF GVLayer::expandUpdateRectToCoverLayerStyles(const QRectF &rect) const {
    if (!showStyleChain_) return rect;
    QRectF result = rect;
    // Each filter grows the result of the one before, so the reach of several filters adds up.
    // Disabled and position-independent filters are skipped first, so a switched-off filter cannot
    // force a whole-canvas update.
    for (const auto &filter : styleChain_) {
        if (!filter || !filter->isEnabled() || filter->isPositionIndependent()) continue;
        if (filter->shouldUpdateWholeLayer()) return document_ ? document_->canvasBounds() : QRectF();
        result = filter->expandRectForUpdate(result, *this);
    }
    // Rounding happens once, after the last filter. Rounding inside the loop would widen the area
    // a little more with each filter.
    return GVIntegralRect(result);
}

// ---- Redraw requests ------------------------------------------------------------------------------

void GVLayer::setCanvasNeedsDisplayInRect(const QRectF &canvasRect) {
    // The ornaments are added around the area already grown by the filters, so the two calls
    // cannot simply be swapped.
    const QRectF rect = expandUpdateRectForLayerOrnaments(expandUpdateRectToCoverLayerStyles(canvasRect));
    updateChangeCount();
    lastCanvasUpdateRect_ = rect;
    // With a parent the layer does not touch the canvas itself. The parent grows the rectangle by
    // its own filters and passes it on, and only a layer without a parent reaches the canvas
    // below.
    if (auto parent = parentGroup()) {
        parent->setCanvasNeedsDisplayInRect(rect);
        return;
    }
    if (auto c = canvas()) c->setCanvasNeedsDisplayInRect(rect);
    // Reached only by a mask for which no parent group was found. With this preference on, the
    // group around its host is asked to redraw the same rectangle as well.
    if (isMask() && ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("superComposite")))
        if (auto host = hostLayer())
            if (auto hostParent = host->parentGroup()) hostParent->setCanvasNeedsDisplayInRect(rect);
}

void GVLayer::appendToNeedsDisplayInCanvasRect(const QRectF &canvasRect) {
    const QRectF rect = GVIntegralRect(canvasRect);
    // A negative width marks the pending area as empty, so the first rectangle replaces it instead
    // of being joined to it. For example, (0.4, 0.4, 2, 2) is rounded out to (0, 0, 3, 3), and
    // adding (5, 5, 1, 1) then gives (0, 0, 6, 6).
    uncommitedCanvasUpdateRect_ =
        uncommitedCanvasUpdateRect_.width() < 0 ? rect : GVUnionRect(uncommitedCanvasUpdateRect_, rect);
}

void GVLayer::commitNeedsDisplayInCanvas() {
    if (uncommitedCanvasUpdateRect_.width() < 0) return;
    // At a scale of 0.25 one screen pixel covers 1 / 0.25 = 4 canvas units, which is the margin
    // added below. The test for a scale above zero prevents a division by zero.
    QRectF rect = uncommitedCanvasUpdateRect_;
    // Zoomed out, anti-aliased screen pixels at the edge reach one screen pixel further.
    if (auto c = canvas(); c && c->scale() < 1 && c->scale() > 0) rect = GVExpandRect(rect, 1.0 / c->scale());
    // Clipped after the expansion, so the margin never reaches past the canvas. Without a document
    // the area becomes empty.
    rect = document_ ? rect.intersected(document_->canvasBounds()) : QRectF();
    // The marker is reset before the request goes out, so a rectangle appended while the redraw is
    // being handled starts a new pending area and is not lost.
    uncommitedCanvasUpdateRect_.setWidth(-1);
    setCanvasNeedsDisplayInRect(rect);
}

void GVLayer::commitNeedsDisplayInCanvasWithRect(const QRectF &canvasRect) {
    // Rectangles appended earlier and not yet committed go out together with this one.
    appendToNeedsDisplayInCanvasRect(canvasRect);
    commitNeedsDisplayInCanvas();
}

void GVLayer::appendToNeedsDisplayInCanvasAndSurfaceRect(const QRectF &canvasRect) {
    appendToNeedsDisplayInCanvasRect(canvasRect);
    if (auto c = canvas()) c->appendSurfaceNeedsDisplayInCanvasRect(canvasRect);
}

void GVLayer::commitNeedsDisplayInCanvasAndSurfaceWithRect(const QRectF &canvasRect) {
    commitNeedsDisplayInCanvasWithRect(canvasRect);
    if (auto c = canvas()) c->commitSurfaceNeedsDisplayInCanvasWithRect(canvasRect);
}

// ---- Batching -------------------------------------------------------------------------------------

void GVLayer::beginChangeTransaction() {
    // This is a flag and not a counter: after two begins, the first commit ends the transaction
    // and the second does nothing. The mask is taken along in both directions.
    if (inChangeTransaction_) return;
    if (mask_) mask_->beginChangeTransaction();
    inChangeTransaction_ = true;
}

void GVLayer::commitChangeTransaction() {
    if (!inChangeTransaction_) return;
    inChangeTransaction_ = false;
    if (mask_) mask_->commitChangeTransaction();
}

cg::ImageRef GVLayer::newCGImageRefWithOptions(const QVariantMap &) {
    return nullptr;
}

// ---- Database -------------------------------------------------------------------------------------

namespace {

// Returns the result set already standing on its first row, so callers read column 0 directly. A
// failed query and a missing row both give null.
std::shared_ptr<KLResultSet> attributeRow(const QString &id, const QString &name, KLDatabase &database) {
    auto rows = database.executeQuery(
        QStringLiteral("select value from layer_attributes where id = ? and name = ?"), id, name);
    if (rows && rows->next()) return rows;
    return nullptr;
}

} // namespace

// A missing row gives a null string, which readFromDatabase uses as its test for presence.
QString GVLayer::stringForAttribute(const QString &name, KLDatabase &database) const {
    auto row = attributeRow(layerId_, name, database);
    return row ? row->stringForColumnIndex(0) : QString();
}

QByteArray GVLayer::dataForAttribute(const QString &name, KLDatabase &database) const {
    auto row = attributeRow(layerId_, name, database);
    return row ? row->dataForColumnIndex(0) : QByteArray();
}

// A missing row reads as false, and as 0 in the numeric readers, the same as a stored zero.
// Callers that need the difference must test for presence first.
bool GVLayer::boolForAttribute(const QString &name, KLDatabase &database) const {
    auto row = attributeRow(layerId_, name, database);
    return row && row->boolForColumnIndex(0);
}

int GVLayer::intForAttribute(const QString &name, KLDatabase &database) const {
    auto row = attributeRow(layerId_, name, database);
    return row ? row->intForColumnIndex(0) : 0;
}

double GVLayer::floatForAttribute(const QString &name, KLDatabase &database) const {
    auto row = attributeRow(layerId_, name, database);
    return row ? row->doubleForColumnIndex(0) : 0.0;
}

bool GVLayer::attributeExists(const QString &name, KLDatabase &database) const {
    // Selects a constant and not the value, so a row counts as existing even when its value is
    // null.
    auto rows = database.executeQuery(
        QStringLiteral("select 1 from layer_attributes where id = ? and name = ?"), layerId_, name);
    return rows && rows->next() && rows->intForColumnIndex(0) == 1;
}

void GVLayer::setAttribute(const QString &name, const QVariant &value, KLDatabase &database) const {
    // Deleting first leaves one row per name however often the layer is saved, and lets an invalid
    // value serve as a plain removal.
    database.executeUpdate(QStringLiteral("delete from layer_attributes where id = ? and name = ?"), layerId_,
                           name);
    if (value.isValid())
        database.executeUpdate(
            QStringLiteral("insert into layer_attributes (id, name, value) values (?, ?, ?)"), layerId_, name,
            value);
}

void GVLayer::writeToDatabase(KLDatabase &database) {
    // A layer that has not changed keeps its rows as they are. The flag is only read here: this
    // method does not clear it.
    if (!dirty_) return;
    setAttribute(GVLayerVisibleTag, storedBool(visible_), database);
    setAttribute(GVLayerLockedTag, storedBool(locked_), database);
    setAttribute(GVLayerBlendModeTag, stringForBlendMode(compositingMode_), database);
    setAttribute(GVLayerOpacityTag, double(opacity_), database);
    setAttribute(GVLayerMaskLinkedTag, storedBool(maskIsLinked_), database);
    setAttribute(GVLayerMaskEnabledTag, storedBool(maskIsEnabled_), database);
    setAttribute(GVLayerStyleEnabledTag, storedBool(showStyleChain_), database);
    setAttribute(GVLayerStyleChainSelectionBlendModeTag, qint64(styleChainSelectionBlendMode_), database);

    // The chain is stored in application order: the last filter first.
    QVariantList styleList;
    const auto &coders = filterChainCoders();
    if (!styleChain_.empty() && coders.parameterListFromFilterChain)
        styleList = coders.parameterListFromFilterChain(reversed(styleChain_));
    else if (styleChain_.empty())
        styleList = storedStyleList_;
    // Stays invalid when there is no list or the encoding fails, and setAttribute then removes the
    // row. The export settings and the composite below work the same way.
    QVariant styleData;
    if (!styleList.isEmpty()) {
        ns::Error error;
        const QByteArray data =
            ns::PropertyList::dataWithPropertyList(styleList, ns::PropertyList::Format::XML, &error);
        if (data.isEmpty())
            GVLog(QStringLiteral("Could not create styleChainData: %1").arg(error.description()));
        else
            styleData = data;
    }
    setAttribute(GVLayerStyleListTag, styleData, database);

    QVariant exportData;
    if (!smartLayerExportSettings_.isEmpty()) {
        ns::Error error;
        const QByteArray data = ns::PropertyList::dataWithPropertyList(smartLayerExportSettings_,
                                                                       ns::PropertyList::Format::XML, &error);
        if (data.isEmpty())
            GVLog(
                QStringLiteral("Could not create smartLayerExportSettingsData: %1").arg(error.description()));
        else
            exportData = data;
    }
    setAttribute(GVLayerSmartExportTag, exportData, database);

    // Starts invalid so that a save without composites removes an earlier picture, which may no
    // longer match the layer.
    QVariant composite;
    if (document_ &&
        (document_->saveLayerCompositeImage() ||
         ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("alwaysSaveLayerComposites")))) {
        // The picture is made with the filters applied. A layer kind that makes no image, like the
        // base class, gives null here and leaves no composite row.
        if (cg::ImageRef image = newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}})) {
            const QByteArray data = document_->saveableDataForImageComposite(image);
            if (!data.isEmpty()) composite = data;
        }
    }
    setAttribute(GVLayerCompositeTag, composite, database);
}

void GVLayer::readFromDatabase(KLDatabase &database) {
    // Values are applied through the normal setters, so with a document attached they also
    // register undo and announce changes. Values equal to the current ones return early.
    auto present = [&](const QString &name) { return !stringForAttribute(name, database).isNull(); };
    if (present(GVLayerVisibleTag)) setVisible(boolForAttribute(GVLayerVisibleTag, database));
    if (present(GVLayerLockedTag)) setLocked(boolForAttribute(GVLayerLockedTag, database));
    if (present(GVLayerBlendModeTag)) {
        QString name = stringForAttribute(GVLayerBlendModeTag, database);
        // Only groups get this translation. For any other layer "unknown" falls through to
        // blendModeForString and becomes 0, normal.
        if (name == QLatin1String("unknown") && isGroup()) name = QStringLiteral("passThrough");
        setCompositingMode(blendModeForString(name));
    }
    if (present(GVLayerOpacityTag)) {
        // Not a number reads as fully opaque; anything else is kept between 0 and 1.
        const double opacity = floatForAttribute(GVLayerOpacityTag, database);
        // The finite test comes first because clamping does not remove a NaN. Infinities of either
        // sign also read as 1.0, while 1.7 becomes 1.0 and -0.2 becomes 0.0.
        setOpacity(std::isfinite(opacity) ? float(std::clamp(opacity, 0.0, 1.0)) : 1.0f);
    }
    if (present(GVLayerMaskLinkedTag)) setMaskIsLinked(boolForAttribute(GVLayerMaskLinkedTag, database));
    if (present(GVLayerMaskEnabledTag)) setMaskIsEnabled(boolForAttribute(GVLayerMaskEnabledTag, database));
    if (present(GVLayerStyleEnabledTag))
        setShowStyleChain(boolForAttribute(GVLayerStyleEnabledTag, database));
    // A mode this build does not know reads as normal.
    const int selectionMode = intForAttribute(GVLayerStyleChainSelectionBlendModeTag, database);
    // No presence test is needed, since a missing row reads as 0, which is normal. A stored 501 is
    // kept, and 503, which is not in the table, becomes 0.
    setStyleChainSelectionBlendMode(blendModeEntry(selectionMode) ? selectionMode : 0);

    const QByteArray styleData = dataForAttribute(GVLayerStyleListTag, database);
    if (!styleData.isEmpty()) {
        ns::Error error;
        const QVariant list = ns::PropertyList::propertyListWithData(styleData, nullptr, &error);
        // A failed parse gives an invalid value, so this one test covers both unreadable data and
        // data of another type. The chain is then left as it was.
        if (list.typeId() != QMetaType::QVariantList) {
            GVLog(QStringLiteral("Could not read in style list: %1").arg(error.description()));
        } else if (const auto &coders = filterChainCoders(); coders.filterChainFromParameterList) {
            // Undoes the reversal made when writing: a chain held as shadow, blur is stored as
            // blur, shadow and comes back as shadow, blur.
            setStyleChain(coders.filterChainFromParameterList(reversed(list.toList())));
        } else {
            // Kept exactly as read, without reversing, because writeToDatabase puts it back
            // unchanged.
            storedStyleList_ = list.toList();
        }
    }

    // Assigned directly and not through the setter, so reading adds no undo step. Data that does
    // not hold a dictionary gives an empty map.
    const QByteArray exportData = dataForAttribute(GVLayerSmartExportTag, database);
    if (!exportData.isEmpty())
        smartLayerExportSettings_ = ns::PropertyList::propertyListWithData(exportData).toMap();
}

// ---- Property-list form ---------------------------------------------------------------------------

QVariantMap GVLayer::propertyListRepresentation() const {
    QVariantMap dictionary;
    dictionary.insert(QStringLiteral("class"), className());
    dictionary.insert(QStringLiteral("visible"), visible_);
    // This form stores the mode's number, while the database stores its name, so the two are read
    // by different paths.
    dictionary.insert(QStringLiteral("compositingMode"), qint64(compositingMode_));
    dictionary.insert(QStringLiteral("opacity"), double(opacity_));
    if (!layerName_.isNull()) dictionary.insert(QStringLiteral("layerName"), layerName_);
    return dictionary;
}

bool GVLayer::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    // Old documents may leave out visibility and opacity: such layers keep being shown fully opaque.
    if (dictionary.contains(QStringLiteral("visible")))
        setVisible(dictionary.value(QStringLiteral("visible")).toBool());
    if (dictionary.contains(QStringLiteral("opacity"))) {
        const double opacity = dictionary.value(QStringLiteral("opacity")).toDouble();
        setOpacity(std::isfinite(opacity) ? float(std::clamp(opacity, 0.0, 1.0)) : 1.0f);
    }
    if (dictionary.contains(QStringLiteral("layerName")))
        setLayerName(dictionary.value(QStringLiteral("layerName")).toString());
    // Unlike the other keys, a missing mode does not keep the layer's value: it reads as 0 and
    // sets normal. Pass-through, -1, is in the table and is kept.
    const int mode = dictionary.value(QStringLiteral("compositingMode")).toInt();
    setCompositingMode(blendModeEntry(mode) ? mode : 0);
    return true;
}

// ---- Copying and description ----------------------------------------------------------------------

std::shared_ptr<GVLayer> GVLayer::copy() const {
    // Makes a plain base layer, so a subclass needs its own override to keep its class and
    // content.
    auto layer = std::make_shared<GVLayer>();
    copyAttributesInto(*layer);
    return layer;
}

// Expects a copy without a document: the setters used here would otherwise register undo steps and
// announce changes for it.
void GVLayer::copyAttributesInto(GVLayer &copy) const {
    // A copy has no rows of its own yet, so it must count as changed or the first save would skip
    // it.
    copy.dirty_ = true;
    copy.layerId_ = klStringWithUUID();
    copy.parentLayerId_ = parentLayerId_;
    copy.setSize(size_);
    copy.setVisible(visible_);
    copy.setLayerName(layerName_);
    copy.setOpacity(opacity_);
    copy.setCompositingMode(compositingMode_);
    copy.setUti(uti_);
    copy.setSequence(sequence_);
    // The mask is duplicated and not shared, so painting on one layer's mask leaves the other
    // alone. The two flags are assigned after this call, so they end up equal to the source's
    // whatever attaching the mask does to them.
    if (mask_) copy.setMask(mask_->copy());
    copy.maskIsEnabled_ = maskIsEnabled_;
    copy.maskIsLinked_ = maskIsLinked_;
    // Each filter is copied, so changing a parameter in one layer does not reach the other. Empty
    // entries are kept to preserve the positions in the chain.
    if (!styleChain_.empty()) {
        GVLayerFilterChain chain;
        for (const auto &filter : styleChain_)
            chain.push_back(filter ? filter->copy() : nullptr);
        copy.styleChain_ = std::move(chain);
    }
    copy.storedStyleList_ = storedStyleList_;
    copy.showStyleChain_ = showStyleChain_;
    copy.shouldApplyStyleChainToSelection_ = shouldApplyStyleChainToSelection_;
    copy.smartLayerExportSettings_ = smartLayerExportSettings_;
}

QString GVLayer::description() const {
    const QString file = document_ ? QFileInfo(document_->filePath()).fileName() : QString();
    // All five strings go into one arg call, which fills the places in a single pass. With chained
    // calls, a layer named "%4" would have its own text replaced.
    return QStringLiteral("<%1:0x%2 '%3'> (%4) %5")
        .arg(className(), QString::number(quintptr(this), 16), layerName_, file, layerId_);
}
