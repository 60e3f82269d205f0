// The document's grid, guides, snapping switches, resolution and ruler unit: each setter registers
// its inverse with the undo manager, names the step and tells the canvas what to redraw.

#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVUnits.h"
#include "foundation/KLMeasurementFormatter.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSnapShapeInterface.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QLocale>
#include <cmath>
#include <mutex>

// Holds the document's editing aids as plain fields, plus a list of shared guides, and changes
// them through setters that can be undone. An undoable setter hands the undo manager a closure
// that calls the same setter with the old value, so running an undo passes through the setter
// again and registers the step back. Guides enter and leave through insertGuide and removeGuide,
// which are each other's inverse and keep a guide's document link in step with the list. Canvas
// code reads the result through snapShape and guideUnderLocation. Two process-wide hooks open the
// sheets for grid settings and new guides, and the ruler unit lives in user defaults, so documents
// share it.
const QString GVDocumentDidChangeGridSpacingNotification =
    QStringLiteral("GVDocumentDidChangeGridSpacingNotification");

namespace {

// Guards both hook slots below; take it before reading or assigning either one.
std::mutex sheetHookMutex;
GVDocument::SheetHook &gridSheetHook() {
    static GVDocument::SheetHook hook;
    return hook;
}
GVDocument::SheetHook &newGuideSheetHook() {
    static GVDocument::SheetHook hook;
    return hook;
}

// Copies the hook under the lock and calls it after the lock is released. The mutex is not
// recursive, so a hook that installed another hook while the lock was held would deadlock. An
// empty slot makes this a no-op.
void runSheetHook(GVDocument::SheetHook &slot, GVDocument &document, QPointF start) {
    GVDocument::SheetHook hook;
    {
        std::lock_guard lock(sheetHookMutex);
        hook = slot;
    }
    if (hook) hook(document, start);
}

// The platform's text form of a point, "{x, y}", read in the C locale; false for anything else.
bool pointFromString(const QString &text, QPointF *point) {
    // "{3, 4}" loses its braces, splits at the comma into "3" and " 4", and gives (3, 4). "{}"
    // yields a single empty part and is refused, as is "{1, 2, 3}" with three parts.
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')) || !trimmed.endsWith(QLatin1Char('}'))) return false;
    const QStringList parts = trimmed.mid(1, trimmed.size() - 2).split(QLatin1Char(','));
    if (parts.size() != 2) return false;
    bool okX = false, okY = false;
    const double x = QLocale::c().toDouble(parts[0].trimmed(), &okX);
    const double y = QLocale::c().toDouble(parts[1].trimmed(), &okY);
    // A parse can succeed and still give infinity or NaN, so finiteness is tested separately. The
    // output point is written only after both numbers pass, so a failure leaves the caller's value
    // untouched.
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y)) return false;
    *point = QPointF(x, y);
    return true;
}

} // namespace

void GVDocument::setShowGridSheetHook(SheetHook hook) {
    std::lock_guard lock(sheetHookMutex);
    gridSheetHook() = std::move(hook);
}

void GVDocument::setNewGuideSheetHook(SheetHook hook) {
    std::lock_guard lock(sheetHookMutex);
    newGuideSheetHook() = std::move(hook);
}

namespace {

// Registers the inverse of a document change; nothing without an undo manager.
template <class F> void registerDocumentUndo(GVDocument &document, F &&inverse) {
    // The closure receives the document as its argument when it runs, so callers capture only the
    // old value and never a pointer to the document.
    if (ns::UndoManager *manager = document.undoManager())
        manager->registerUndoWithTarget(document.sharedDocument(), std::forward<F>(inverse));
}

void redrawOverlay(const GVDocument &document) {
    if (auto canvas = document.canvas()) canvas->setSurfaceNeedsDisplay();
}

void rebuildCursorRegions(const GVDocument &document) {
    // The cast yields null both for a missing canvas and for one without these services, so one
    // test covers both cases.
    if (auto *services = dynamic_cast<GVLayerCanvasServices *>(document.canvas().get()))
        services->updateCursorRects();
}

} // namespace

// ---- Grid ----

void GVDocument::setShowsGrid(bool flag) {
    // There is no check for an unchanged value here, so setting the current state again still
    // registers an undo step.
    const bool old = showsGrid_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setShowsGrid(old); });
    if (ns::UndoManager *manager = undoManager()) manager->setActionIsDiscardable(true);
    showsGrid_ = flag;
    setUndoActionName(flag ? QStringLiteral("Show Grid") : QStringLiteral("Hide Grid"));
    redrawOverlay(*this);
}

// Changes the same field as setShowsGrid and redraws, but leaves the undo stack and the action
// name alone.
void GVDocument::setShowsGridNoUndo(bool flag) {
    showsGrid_ = flag;
    redrawOverlay(*this);
}

void GVDocument::toggleShowGrid() {
    setShowsGrid(!showsGrid_);
}

void GVDocument::setScalesGrid(bool flag) {
    const bool old = scalesGrid_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setScalesGrid(old); });
    scalesGrid_ = flag;
    redrawOverlay(*this);
}

void GVDocument::setGridDrawsDots(bool flag) {
    if (flag == gridDrawsDots_) return;
    const bool old = gridDrawsDots_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setGridDrawsDots(old); });
    gridDrawsDots_ = flag;
    redrawOverlay(*this);
}

void GVDocument::setGridBlendMode(int mode) {
    if (mode == gridBlendMode_) return;
    const int old = gridBlendMode_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setGridBlendMode(old); });
    gridBlendMode_ = mode;
}

void GVDocument::setGridSpacing(qint64 spacing) {
    const qint64 old = gridSpacing_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setGridSpacing(old); });
    // The spacing never drops below 1: a request for 0 or -5 stores 1. Since old is read from the
    // field, undo restores a value that was already clamped.
    gridSpacing_ = std::max<qint64>(spacing, 1);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVDocumentDidChangeGridSpacingNotification,
                                                                 this);
}

void GVDocument::setGridColor(std::optional<QColor> color) {
    const std::optional<QColor> old = gridColor_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setGridColor(old); });
    gridColor_ = std::move(color);
    redrawOverlay(*this);
}

void GVDocument::showGridSheet() {
    runSheetHook(gridSheetHook(), *this, QPointF());
}

// The new state is the opposite of what the menu item shows, not of the stored field.
void GVDocument::toggleSnapsToGridMenuAction(bool senderStateOn) {
    setSnapsToGrid(!senderStateOn);
}

// ---- Snapping ----

void GVDocument::setSnapsToGrid(bool flag) {
    const bool old = snapsToGrid_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setSnapsToGrid(old); });
    snapsToGrid_ = flag;
}

// Generates one undoable switch per line. The name must be a string literal because QStringLiteral
// builds it at compile time, and the same name is set whether the switch goes on or off.
#define GV_SNAP_SETTER(setter, field, name)                                                                  \
    void GVDocument::setter(bool flag) {                                                                     \
        const bool old = field;                                                                              \
        registerDocumentUndo(*this, [old](GVDocument &document) { document.setter(old); });                  \
        field = flag;                                                                                        \
        setUndoActionName(QStringLiteral(name));                                                             \
    }

GV_SNAP_SETTER(setSnapsToGuides, snapsToGuides_, "Snap to Guides")
GV_SNAP_SETTER(setSnapsToDocumentBounds, snapsToCanvasBounds_, "Snap to Canvas Bounds")
GV_SNAP_SETTER(setSnapsToLayerBounds, snapsToLayerBounds_, "Snap to Layer Bounds")
GV_SNAP_SETTER(setSnapsToShapes, snapsToShapes_, "Snap to Shapes")
GV_SNAP_SETTER(setSnapsToSelection, snapsToSelection_, "Snap to Selection")
GV_SNAP_SETTER(setSnapsToCanvasRulers, snapsToCanvasRulers_, "Snap to Canvas Rulers")

#undef GV_SNAP_SETTER

void GVDocument::toggleDisableSnapping() {
    disableSnapping_ = !disableSnapping_;
    if (auto *services = dynamic_cast<GVLayerCanvasServices *>(canvas().get()))
        services->showNotificationWithString(disableSnapping_
                                                 ? QStringLiteral("Snapping temporarily disabled")
                                                 : QStringLiteral("Snapping enabled"),
                                             2);
}

// Returns null without a canvas or when the canvas supplies no shape, so callers must check. The
// shape gets the switches as they are now; the setters above do not update one already handed out.
std::shared_ptr<GVSnapShapeInterface> GVDocument::snapShape() const {
    auto view = canvas();
    if (!view) return nullptr;
    auto shape = view->newSnapShape();
    if (!shape) return nullptr;
    // A hidden grid does not attract: both the grid's visibility and its snap switch must be on.
    shape->setSnapToGrid(showsGrid_ && snapsToGrid_);
    shape->setSnapToCanvasBounds(snapsToCanvasBounds_);
    shape->setSnapToGuides(snapsToGuides_);
    shape->setSnapToLayerBounds(snapsToLayerBounds_);
    shape->setSnapToShapes(snapsToShapes_);
    shape->setSnapToSelection(snapsToSelection_);
    shape->setSnapToCanvasRulers(snapsToCanvasRulers_);
    return shape;
}

// ---- Guides ----

void GVDocument::addGuide(const std::shared_ptr<GVCanvasGuide> &guide) {
    insertGuide(guide, guides_.size());
}

void GVDocument::insertGuide(const std::shared_ptr<GVCanvasGuide> &guide, size_t index) {
    // Null and guides already in the list are ignored before anything is registered, so a guide
    // occurs at most once and a refused call leaves no undo step.
    if (!guide || std::find(guides_.begin(), guides_.end(), guide) != guides_.end()) return;
    registerDocumentUndo(*this, [guide](GVDocument &document) { document.removeGuide(guide); });
    guide->setDocument(sharedDocument());
    // The index is clamped, so a position remembered by undo still works if the list has become
    // shorter: index 5 in a list of 2 appends.
    guides_.insert(guides_.begin() + std::ptrdiff_t(std::min(index, guides_.size())), guide);
    // If guides were hidden, this registers an undo step of its own and sets the name "Show
    // Guides"; if they were visible it returns at once.
    setShowGuides(true);
    if (auto view = canvas())
        view->setSurfaceNeedsDisplayInViewRect(
            guide->updateRectFromLocation(guide->location(), guide->location()));
}

std::shared_ptr<GVCanvasGuide> GVDocument::addGuideAtLocation(qint64 location, bool isVertical) {
    auto guide = GVCanvasGuide::guideAtLocation(location, isVertical);
    addGuide(guide);
    // insertGuide refreshes the cursor regions only when it has to turn guides on, so a guide
    // added while they are visible needs this call. The action name is set last to replace any
    // "Show Guides" left by that path.
    rebuildCursorRegions(*this);
    setUndoActionName(QStringLiteral("Add Guide"));
    return guide;
}

void GVDocument::removeGuide(const std::shared_ptr<GVCanvasGuide> &guide) {
    if (!guide) return;
    const auto found = std::find(guides_.begin(), guides_.end(), guide);
    if (found == guides_.end()) return;
    // Undo puts the guide back at its place in the list, which decides the guide a hit finds.
    const size_t index = size_t(found - guides_.begin());
    registerDocumentUndo(*this, [guide, index](GVDocument &document) { document.insertGuide(guide, index); });
    // The area is computed while the guide still has its document and is used for the redraw after
    // the guide is gone.
    const QRectF area = guide->updateRectFromLocation(guide->location(), guide->location());
    guide->setDocument(nullptr);
    guides_.erase(found);
    if (auto view = canvas()) view->setSurfaceNeedsDisplayInViewRect(area);
    setUndoActionName(QStringLiteral("Remove Guide"));
}

void GVDocument::removeGuidesAction() {
    // Works on a copy because removeGuide erases from guides_, which would invalidate a loop over
    // the member itself.
    const auto all = guides_;
    ns::UndoManager *manager = undoManager();
    // The group makes the removals undo together. Removing A, B and C in turn records index 0 for
    // each; undo runs backwards, inserting C, B and then A at 0, which restores the order A, B, C.
    if (manager) manager->beginUndoGrouping();
    for (const auto &guide : all)
        removeGuide(guide);
    if (manager) manager->endUndoGrouping();
}

// Does nothing when the menu item carries no guide; removeGuide then handles null and guides no
// longer in the list.
void GVDocument::removeGuideAction(const QVariant &representedObject) {
    if (representedObject.canConvert<std::shared_ptr<GVCanvasGuide>>())
        removeGuide(representedObject.value<std::shared_ptr<GVCanvasGuide>>());
}

// Does not add a guide itself but passes a starting point to the new-guide hook. Anything other
// than a string that parses as a point starts at (0, 0).
void GVDocument::addGuideAction(const QVariant &representedObject) {
    QPointF start;
    if (representedObject.typeId() == QMetaType::QString &&
        !pointFromString(representedObject.toString(), &start))
        start = QPointF();
    runSheetHook(newGuideSheetHook(), *this, start);
}

void GVDocument::setShowGuides(bool flag) {
    // insertGuide calls this for each guide it adds, so the early return keeps those calls from
    // piling up undo steps.
    if (flag == showGuides_) return;
    const bool old = showGuides_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setShowGuides(old); });
    showGuides_ = flag;
    setUndoActionName(flag ? QStringLiteral("Show Guides") : QStringLiteral("Hide Guides"));
    redrawOverlay(*this);
    rebuildCursorRegions(*this);
}

void GVDocument::setLockGuides(bool flag) {
    if (flag == lockGuides_) return;
    const bool old = lockGuides_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setLockGuides(old); });
    lockGuides_ = flag;
    rebuildCursorRegions(*this);
}

// Measures only across the guide: x for a vertical one, y for a horizontal one. The first match in
// list order wins, not the nearest. The limit is exclusive: with a guide at 100 and a slop of 3,
// 102.5 hits and 103 does not. Visibility and locking are not consulted, so callers must check
// them.
std::shared_ptr<GVCanvasGuide> GVDocument::guideUnderLocation(QPointF point, double slop) const {
    for (const auto &guide : guides_) {
        const double across = guide->isVertical() ? point.x() : point.y();
        if (std::abs(double(guide->location()) - across) < slop) return guide;
    }
    return nullptr;
}

QVariantList GVDocument::guideDictionaries() const {
    QVariantList list;
    for (const auto &guide : guides_)
        list.append(guide->dictionaryRepresentation());
    return list;
}

// Replaces the whole list without undo, redraw or a change of visibility. The old guides are
// detached first because others may still hold them, for example closures on the undo stack.
void GVDocument::setGuideDictionaries(const QVariantList &guides) {
    for (const auto &guide : guides_)
        guide->setDocument(nullptr);
    guides_.clear();
    for (const QVariant &entry : guides) {
        auto guide = GVCanvasGuide::guideWithDictionaryRepresentation(entry.toMap());
        guide->setDocument(sharedDocument());
        guides_.push_back(guide);
    }
}

// ---- Resolution and units ----

void GVDocument::setDpi(QSizeF dpi) {
    // QSizeF compares approximately, so a difference within floating-point rounding counts as no
    // change.
    if (dpi == dpi_) return;
    const QSizeF old = dpi_;
    registerDocumentUndo(*this, [old](GVDocument &document) { document.setDpi(old); });
    dpi_ = dpi;
    ns::NotificationCenter::defaultCenter().postNotificationName(
        GVCanvasBorderRulerUnitsDidChangeNotification, nullptr);
    if (auto controller = windowController()) controller->documentUpdate();
}

qint64 GVDocument::rulerUnit() {
    return ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("rulerUnitsTag"));
}

// Writes to the user defaults rather than the document, so it is not undoable and affects the unit
// measurementFormatter picks for any document.
void GVDocument::setRulerUnit(qint64 unit) {
    ns::UserDefaults::standardUserDefaults().setInteger(unit, QStringLiteral("rulerUnitsTag"));
}

std::shared_ptr<KLMeasurementFormatter> GVDocument::measurementFormatter() const {
    // A negative stored unit becomes 0 before the unsigned cast; otherwise -1 would wrap to
    // 18446744073709551615. Only the horizontal resolution reaches the formatter.
    auto formatter = KLMeasurementFormatter::formatterWithFormat(quint64(std::max<qint64>(rulerUnit(), 0)));
    formatter->setDpi(dpi_.width());
    return formatter;
}

// Keys match exactly, including case, and an unknown key gives an invalid QVariant rather than an
// error. The canvas dimensions are narrowed to 32-bit integers, while the grid spacing keeps its
// 64 bits.
QVariant GVDocument::valueForKey(const QString &key) const {
    if (key == QLatin1String("canvasWidth")) return qint32(canvasSize_.width());
    if (key == QLatin1String("canvasHeight")) return qint32(canvasSize_.height());
    if (key == QLatin1String("gridSpacing")) return gridSpacing_;
    if (key == QLatin1String("showsGrid")) return showsGrid_;
    if (key == QLatin1String("showGuides")) return showGuides_;
    if (key == QLatin1String("DPI")) return DPI();
    return QVariant();
}
