// The canvas view itself: construction, the binding to its document and window, teardown, the
// selection mask layer, and the small answers the layers ask of it. Observers hold the canvas weakly
// (a QPointer): a notification or delayed block that arrives after the canvas is gone does nothing.

#include "canvas/GVCanvas.h"

#include "canvas/GVCISWView.h"
#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "canvas/KLPopMessageWindow.h"
#include "document/GVDocument.h"
#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLNSViewAdditions.h"
#include "foundation/KLXAttributes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "layers/GVRenderFarm.h"
#include "layers/GVSelectionMask.h"
#include "ns/UndoManager.h"
#include "shell/GVUI.h"

#include <QEvent>
#include <QResizeEvent>
#include <cfloat>
#include <mutex>

// Ties a canvas widget to its scroll view, window and document, and unties it again. Construction
// installs the notification and preference observers; awakeInScrollView() then connects the scroll
// view and builds the rendering view, and setDocument() links the document and restores the view
// state kept with its file. Changes in layers, preferences or appearance arrive through the
// observers and end in redraw requests. A shared lifetime token lets the document refer to the
// canvas without owning it. jettisonFromDocument() undoes the links while the widget lives on, and
// the destructor can follow it without harm.
const QString GVCanvasDidScrollNotification = QStringLiteral("GVCanvasDidScrollNotification");
const QString GVCanvasScaleDidChangeNotification = QStringLiteral("GVCanvasScaleDidChangeNotification");
const QString GVCanvasRebuildContextsNotification = QStringLiteral("GVCanvasRebuildContextsNotification");
const QString GVCanvasBackdropColorDidChangeNotification =
    QStringLiteral("GVCanvasBackdropColorDidChangeNotification");
const QString GVGraphicForceUpdateViewNotification = QStringLiteral("GVGraphicForceUpdateViewNotification");

namespace {

// Guards the one presenter that all canvases share.
std::mutex presenterMutex;
GVCanvas::NotificationPresenter &presenter() {
    static GVCanvas::NotificationPresenter shared;
    return shared;
}

} // namespace

// The integer behind alive_ carries no information: its reference count is what matters, since
// pointers handed out by sharedCanvas() and setDocument() share it. Qt owns the widget through its
// parent as usual.
GVCanvas::GVCanvas(QWidget *parent) : QWidget(parent), alive_(std::make_shared<int>(0)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt no longer clears the background before painting, so the paint code has to cover every
    // pixel it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // No click yet: the largest single-precision value in both coordinates.
    lastDrawDownPoint_ = QPointF(FLT_MAX, FLT_MAX);
    scale_ = 1;
    retinaScale_ = 1;
    installObservers();
    installInteractionObservers();
    observePreferences();
    hideCanvasBorder_ = preference(QStringLiteral("hideCanvasBorder"));
    // Colours, files, layers and images can be dropped on the canvas.
    registerForDraggedTypes();
}

GVCanvas::~GVCanvas() {
    // Another object may have become the delegate in the meantime, and its registration must stay.
    if (scrollView_ && scrollView_->resizeDelegate() == this) scrollView_->setResizeDelegate(nullptr);
    removeObserverTokens();
    notificationObservers_.clear();
    documentObservers_.clear();
    // The running zoom timer shares this flag and stops changing the scale once it is set.
    if (smoothScaleCancel_) *smoothScaleCancel_ = true;
    if (selectionMaskLayer_) selectionMaskLayer_->setDocument(nullptr);
    selectionMaskLayer_.reset();
    // The model's weak links to this canvas expire here.
    alive_.reset();
}

// The returned pointer shares the token's count but points at the canvas, so releasing it doesn't
// delete the widget, and holding it doesn't keep the widget alive either. Don't store it beyond
// the current work.
std::shared_ptr<GVCanvas> GVCanvas::sharedCanvas() const {
    if (!alive_) return nullptr;
    return std::shared_ptr<GVCanvas>(alive_, const_cast<GVCanvas *>(this));
}

// The fallback applies when the key has no value at all; a stored false is returned as false.
bool GVCanvas::preference(const QString &key, bool fallback) const {
    const QVariant value = ns::UserDefaults::standardUserDefaults().objectForKey(key);
    return value.isValid() ? value.toBool() : fallback;
}

void GVCanvas::installObservers() {
    ns::NotificationCenter &center = ns::NotificationCenter::defaultCenter();
    QPointer<GVCanvas> weak(this);
    auto observe = [&](const QString &name,
                       std::function<void(GVCanvas &, const ns::Notification &)> handler) {
        // The token is kept with its centre so that clearing the list is all it takes to end the
        // observations.
        notificationObservers_.emplace_back(
            center, center.addObserver(this, name, nullptr, [weak, handler](const ns::Notification &n) {
                if (weak) handler(*weak, n);
            }));
    };
    observe(GVGraphicForceUpdateViewNotification, [](GVCanvas &canvas, const ns::Notification &) {
        canvas.setSurfaceNeedsDisplay();
        canvas.setCanvasNeedsDisplay();
    });
    observe(GVLayerChangeNotification, [](GVCanvas &canvas, const ns::Notification &n) {
        // A layer of another canvas's document is none of this canvas's business.
        auto document = canvas.document();
        if (!document) return;
        // The notification carries an untyped pointer, so whoever posts it has to pass a GVLayer
        // pointer, not one to another base of the same object. A null object means no particular
        // layer, and the whole canvas is redrawn.
        const GVLayer *layer = static_cast<const GVLayer *>(n.object());
        if (!layer) {
            canvas.setCanvasNeedsDisplay();
            return;
        }
        auto layerDocument = const_cast<GVLayer *>(layer)->document();
        // Both sides are compared as GVDocumentInterface pointers, because the address of a base
        // part can differ from that of the full object.
        if (layerDocument.get() != static_cast<GVDocumentInterface *>(document.get())) return;
        // Changes to a selection mask cause no redraw through this path.
        if (dynamic_cast<const GVSelectionMask *>(layer)) return;
        const QRectF changed = layer->changeRect();
        // A null rectangle says nothing about the extent of the change, so the whole canvas is
        // redrawn to be sure.
        if (!changed.isNull())
            canvas.setCanvasNeedsDisplayInRect(changed);
        else
            canvas.setCanvasNeedsDisplay();
    });
    observe(QStringLiteral("GVCanvasBorderRulerOriginDidChangeNotification"),
            [](GVCanvas &canvas, const ns::Notification &) { canvas.canvasOriginDidChangeNotification(); });
    observe(GVCanvasRebuildContextsNotification,
            [](GVCanvas &canvas, const ns::Notification &) { canvas.rebuildDrawContext(); });
    observe(GVCanvasBackdropColorDidChangeNotification,
            [](GVCanvas &canvas, const ns::Notification &) { canvas.updateBackdropColorFromPrefs(); });
    observe(GVDocumentActiveLayerChangedNotification, [](GVCanvas &canvas, const ns::Notification &n) {
        auto document = canvas.document();
        // Compared by address as a GVDocument pointer, so the poster has to send the same type;
        // other documents are ignored.
        if (document && n.object() == static_cast<const void *>(document.get())) canvas.rebuildRF();
    });
    observe(GVDocumentDidChangeGridSpacingNotification, [](GVCanvas &canvas, const ns::Notification &n) {
        auto document = canvas.document();
        if (document && n.object() == static_cast<const void *>(document.get()))
            canvas.setSurfaceNeedsDisplayInCanvasRect(document->canvasBounds());
    });
}

void GVCanvas::observePreferences() {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    QPointer<GVCanvas> weak(this);
    auto observe = [&](const QString &key, std::function<void(GVCanvas &)> handler) {
        observerTokens_.push_back(
            defaults.addObserverForKey(key, [weak, handler](const QVariant &, const QVariant &) {
                if (weak) handler(*weak);
            }));
    };
    // The scale is forced because its value doesn't change: without that, setScale() would stop
    // after refreshing the label and lay nothing out again.
    observe(QStringLiteral("superScrollCanvas"),
            [](GVCanvas &canvas) { canvas.setScale(canvas.scale_, true); });
    observe(QStringLiteral("superComposite"), [](GVCanvas &canvas) {
        canvas.setCanvasNeedsDisplay();
        canvas.setSurfaceNeedsDisplay();
        auto document = canvas.document();
        if (canvas.preference(QStringLiteral("superComposite")) && document)
            canvas.renderFarm_ = GVRenderFarm::renderFarmForDocument(document);
    });
    observe(QStringLiteral("hideCanvasBorder"), [](GVCanvas &canvas) {
        canvas.hideCanvasBorder_ = canvas.preference(QStringLiteral("hideCanvasBorder"));
        canvas.setCanvasNeedsDisplay();
    });
    observe(QStringLiteral("canvasLayout"),
            [](GVCanvas &canvas) { canvas.viewDidChangeEffectiveAppearance(); });
}

// Emptying the list makes a second call harmless, which matters because both
// jettisonFromDocument() and the destructor come here.
void GVCanvas::removeObserverTokens() {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    for (const ns::ObserverToken &token : observerTokens_)
        defaults.removeObserver(token);
    observerTokens_.clear();
}

// A null scroll view is accepted: the links to it are skipped and the rest of the set-up still
// runs.
void GVCanvas::awakeInScrollView(GVCanvasScrollView *scrollView) {
    scrollView_ = scrollView;
    if (scrollView) {
        scrollView->setDocumentView(this);
        scrollView->setResizeDelegate(this);
    }
    viewDidChangeBackingProperties();
    setScale(1);
    setupRenderingView();
    retinaScale_ = klHiDPIScale(this);
    updateBackdropColorFromPrefs();
    if (preference(QStringLiteral("redrawForWill"))) {
        QPointer<GVCanvas> weak(this);
        KLDispatchAsyncOnMainThreadAfter(
            [weak] {
                if (!weak) return;
                weak->setCanvasNeedsDisplay();
                weak->markViewsForDisplay();
            },
            0.2);
    }
}

// The canvas's own link is weak; when it is unset or has expired, the window's document answers
// instead. The result can therefore be non-null after document_ has been reset.
std::shared_ptr<GVDocument> GVCanvas::document() const {
    if (auto document = document_.lock()) return document;
    return window_ ? window_->document() : nullptr;
}

// The document receives a pointer built on the lifetime token, so it can't keep the canvas alive.
// A null document clears the link, and documentWasSet() runs in both cases.
void GVCanvas::setDocument(const std::shared_ptr<GVDocument> &document) {
    document_ = document;
    if (document)
        document->setCanvas(
            std::shared_ptr<GVCanvasInterface>(alive_, static_cast<GVCanvasInterface *>(this)));
    documentWasSet();
}

void GVCanvas::documentWasSet() {
    // A width of -1 makes the rectangle empty but not null in Qt's sense, since isNull() needs
    // both sides to be zero.
    canvasDirtyRect_ = QRectF(0, 0, -1, 0);
    canvasDirtyRects_.clear();
    auto document = this->document();
    if (document && !document->filePath().isEmpty()) {
        const auto attributes = KLXAttributes::attributeKeysAndValuesForPath(document->filePath());
        const QString rulers =
            stringAttributeForKey(attributes, QStringLiteral("com.kestrelloom.Orvia.rulersVisible"));
        // A null string leaves the rulers as they are, whereas an empty one counts as a stored
        // value and hides them.
        if (!rulers.isNull() && scrollView_) {
            const QString text = rulers.trimmed().toLower();
            // Trimming and lower-casing come first, so " YES " shows the rulers; text other than
            // these three words hides them.
            scrollView_->setRulersVisible(text == QLatin1String("1") || text == QLatin1String("yes") ||
                                          text == QLatin1String("true"));
        }
        const QByteArray layers =
            dataAttributeForKey(attributes, QStringLiteral("com.kestrelloom.Orvia.selectedLayerIDs"));
        if (!layers.isNull()) {
            const QVariant ids = GVUnarchiveDataOfClasses(layers);
            // An empty or unreadable list keeps the document's present selection instead of
            // clearing it.
            if (ids.canConvert<QStringList>() && !ids.toStringList().isEmpty())
                document->setSelectedLayerIds(ids.toStringList());
        }
        const QString lastScale =
            stringAttributeForKey(attributes, QStringLiteral("com.kestrelloom.Orvia.lastScale"));
        bool ok = false;
        const double value = lastScale.trimmed().toDouble(&ok);
        // Missing text fails the conversion, and zero or negative numbers are refused here;
        // setScale() limits the rest, so a stored 5000 becomes 1000.
        if (ok && value > 0) {
            setScale(value);
            markViewsForDisplay();
        }
    }
    // Comes after the stored attribute so that the preference wins over a file saved with hidden
    // rulers.
    if (preference(QStringLiteral("alwaysShowRuler")) && scrollView_) scrollView_->setRulersVisible(true);
    fitToScrollView();
    // Dropped before registering again, or each new document would add another theme observer to
    // the same canvas.
    documentObservers_.clear();
    ns::NotificationCenter &center = ns::NotificationCenter::defaultCenter();
    QPointer<GVCanvas> weak(this);
    documentObservers_.emplace_back(
        center,
        center.addObserver(this, GVUIThemeDidChangeNotification, nullptr, [weak](const ns::Notification &) {
            if (weak) weak->viewDidChangeEffectiveAppearance();
        }));
    KLDispatchAsyncOnMainThreadAfter(
        [weak] {
            if (weak) weak->setCanvasNeedsDisplay();
        },
        0.1);
}

// Cuts the canvas off from its document, scroll view and observers without destroying the widget.
// The notification and preference observers are not installed again by setDocument(), so a canvas
// that went through this no longer reacts to them.
void GVCanvas::jettisonFromDocument() {
    documentObservers_.clear();
    removeObserverTokens();
    setSelectionMaskLayer(nullptr);
    notificationObservers_.clear();
    if (smoothScaleCancel_) *smoothScaleCancel_ = true;
    if (scrollView_) {
        scrollView_->setResizeDelegate(nullptr);
        scrollView_->setRulersVisible(false);
    }
    if (swView_) {
        // The delegate is cleared before the delete, so the rendering view has no way back into
        // the canvas while it is being destroyed.
        swView_->setDrawDelegate(nullptr);
        delete swView_.data();
    }
    if (auto document = document_.lock()) {
        // The document may already have been given another canvas, and that link must not be
        // cleared from here.
        if (document->canvas().get() == static_cast<GVCanvasInterface *>(this)) document->setCanvas(nullptr);
    }
    document_.reset();
}

// ---- The selection mask layer ----

std::shared_ptr<GVSelectionMask> GVCanvas::selectionMaskLayer() {
    // Made on first request at the document's canvas size and then reused. Null is returned when
    // there is neither a mask nor a document, so callers have to check.
    if (selectionMaskLayer_) return selectionMaskLayer_;
    auto document = this->document();
    if (!document) return nullptr;
    setSelectionMaskLayer(GVSelectionMask::selectionMaskWithSize(document->canvasSize(), document));
    return selectionMaskLayer_;
}

void GVCanvas::setSelectionMaskLayer(const std::shared_ptr<GVSelectionMask> &mask) {
    // A mask being replaced loses its document, but setting the same one again must not detach it;
    // that case just renews its flag, cache and document.
    if (selectionMaskLayer_ && selectionMaskLayer_ != mask) selectionMaskLayer_->setDocument(nullptr);
    selectionMaskLayer_ = mask;
    if (!mask) return;
    mask->setIsSelectionMask(true);
    mask->invalidateMaskCache();
    if (auto document = this->document()) mask->setDocument(document);
}

// ---- Answers to the layers ----

void GVCanvas::setNotificationPresenter(NotificationPresenter presenter) {
    // The lock is held for the swap alone. Passing an empty function brings back the normal
    // messages.
    std::lock_guard lock(presenterMutex);
    ::presenter() = std::move(presenter);
}

// An installed presenter takes the message and nothing else is shown or logged; the log and the
// pop-up are the fallbacks.
void GVCanvas::showNotificationWithString(const QString &text, int kind) {
    NotificationPresenter show;
    {
        std::lock_guard lock(presenterMutex);
        // Copied under the lock and called outside it: the mutex isn't recursive, so a presenter
        // that installs another one would otherwise deadlock.
        show = ::presenter();
    }
    if (show) {
        show(this, text, kind);
        return;
    }
    // Test runs of the whole program show no messages.
    if (GVIsTesting() || !window()) {
        GVLog(QStringLiteral("Canvas message (kind %1): %2").arg(kind).arg(text));
        return;
    }
    KLPopMessageWindow::showPopMessage(text, window(), this, GVPopMessageDelayForKind(kind));
}

int GVCanvas::selectedToolTag() const {
    // Without a window the answer is -1.
    return window_ ? window_->selectedToolTag() : -1;
}

bool GVCanvas::isMainWindow() const {
    // A canvas without a window counts as being in the main one.
    return window_ ? window_->isMainWindow() : true;
}

bool GVCanvas::darkAppearance() const {
    return KLIsDarkMode();
}

QColor GVCanvas::paletteFillColor() const {
    return window_ ? window_->fillColor() : GVLayerCanvasServices::paletteFillColor();
}

QColor GVCanvas::paletteStrokeColor() const {
    return window_ ? window_->strokeColor() : GVLayerCanvasServices::paletteStrokeColor();
}

QRectF GVCanvas::selectionBounds() const {
    // Unlike selectionMaskLayer(), this doesn't create a mask; without one the bounds are a null
    // rectangle.
    return selectionMaskLayer_ ? selectionMaskLayer_->selectionBounds() : QRectF();
}

double GVCanvas::paletteThumbnailScailingFactor() const {
    return window_ ? window_->paletteBackingScaleFactor() : 1.0;
}

void GVCanvas::rebuildRF() {
    // The farm itself is kept and just its caches are emptied; it may not exist, since the
    // superComposite preference creates it on demand.
    if (renderFarm_) renderFarm_->clearCaches();
    setCanvasNeedsDisplay();
}

void GVCanvas::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The visible part changed (the window, the rulers, the scrollers): the document view and the
    // rendering view follow.
    fitToScrollView();
    updateFrame();
}

void GVCanvas::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Qt sends this when the widget moves to another screen, whose pixel density may differ.
    if (event->type() == QEvent::ScreenChangeInternal) viewDidChangeBackingProperties();
    // The application's palette turned to the other appearance: the margin around the image and the
    // window's controls follow it at once.
    if (event->type() == QEvent::PaletteChange && KLIsDarkMode() != drawnForDarkAppearance_)
        viewDidChangeEffectiveAppearance();
}
