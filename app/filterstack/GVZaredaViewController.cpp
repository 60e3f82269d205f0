// The filter palette: the rows of the working layer's chain, following the current layer, the
// button states, new-filter defaults and flattening.

#include "filterstack/GVZaredaViewController.h"

#include "document/GVDocument.h"
#include "document/GVDocumentScriptingServices.h"
#include "filterstack/GVToneEditorsRegistration.h"
#include "filterstack/GVZaredaFilter.h"
#include "filterstack/GVZaredaFilterBrowserViewController.h"
#include "filterstack/GVZaredaWindowController.h"

#include "canvas/GVCanvas.h"
#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "document/GVDocument.h"
#include "document/GVDocumentScriptingServices.h"
#include "document/GVMiscDocument.h"
#include "foundation/KLAlert.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLColorAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "ns/UserDefaults.h"
#include "window/GVFilterCommands.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowChrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The palettes that exist at the moment, oldest first. The constructor adds to the list and the
// destructor removes from it; the list doesn't own them. As a static inside a function it is ready
// whenever the first palette is made.
std::vector<GVZaredaViewController *> &palettesAlive() {
    static std::vector<GVZaredaViewController *> palettes;
    return palettes;
}
} // namespace

// Returns a copy, so a caller can walk through it while palettes are created or destroyed. The
// pointers themselves are valid only as long as their palettes live.
std::vector<GVZaredaViewController *> GVZaredaViewController::livePalettes() {
    return palettesAlive();
}

GVZaredaViewController::GVZaredaViewController(QObject *parent) : GVPaletteViewController(parent) {
    static quint64 serials = 0;
    // Numbers start at 1 and aren't given out twice in a run. paletteDescription uses them to
    // recognise a drag that began in this same palette.
    serialNumber_ = ++serials;
    palettesAlive().push_back(this);
}

// What could still call back into the palette is stopped first: the observers, the fading handles
// and the popover. The editors are cleaned up after that.
GVZaredaViewController::~GVZaredaViewController() {
    std::erase(palettesAlive(), this);
    observers_.clear();
    if (hudAnimation_) hudAnimation_->stopAnimation();
    if (addFilterPopover_) {
        // Without this, closing the popover would call popoverDidClose on a palette that is being
        // destroyed.
        addFilterPopover_->setDelegate(nullptr);
        addFilterPopover_->close();
        delete addFilterPopover_.data();
    }
    for (auto &editor : filterControllers_)
        editor->cleanup();
}

// Builds the widgets, connects them and then starts to follow the program's notifications. The
// last call sets the buttons' first state, so it needs the widgets and the cog menu to be in
// place.
void GVZaredaViewController::loadView() {
    GVPaletteViewController::loadView();
    QWidget *root = view();
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);

    // Two lines of buttons, so that their titles fit the palette's width: add, HUD and the cog menu;
    // then show/hide and flatten.
    auto *bar = new QWidget(root);
    auto *lines = new QVBoxLayout(bar);
    lines->setContentsMargins(6, 0, 6, 0);
    lines->setSpacing(4);
    auto *line = new QHBoxLayout;
    addFilterButton_ = new QPushButton(QStringLiteral("+"), bar);
    addFilterButton_->setToolTip(KLLocalizedString("Add Filter"));
    addFilterButton_->setFixedWidth(32);
    hideHudButton_ = new QPushButton(KLLocalizedString("HUD"), bar);
    hideHudButton_->setToolTip(KLLocalizedString("Show or hide the filter handles on the canvas"));
    hideHudButton_->setCheckable(true);
    cogMenuButton_ = new QPushButton(QStringLiteral("⚙"), bar);
    cogMenuButton_->setToolTip(KLLocalizedString("Filter Options"));
    cogMenuButton_->setFixedWidth(32);
    line->addWidget(addFilterButton_);
    line->addWidget(hideHudButton_);
    line->addStretch(1);
    line->addWidget(cogMenuButton_);
    lines->addLayout(line);
    auto *second = new QHBoxLayout;
    showHideButton_ = new QPushButton(bar);
    commitButton_ = new QPushButton(KLLocalizedString("Flatten"), bar);
    commitButton_->setToolTip(KLLocalizedString("Flatten Layer Filters"));
    second->addWidget(showHideButton_, 1);
    second->addWidget(commitButton_, 1);
    lines->addLayout(second);
    column->addWidget(bar);

    scrollArea_ = new QScrollArea(root);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    // Rows take the palette's width; only the list's height scrolls.
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listView_ = new QWidget;
    listLayout_ = new QVBoxLayout(listView_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    needToAddFiltersView_ = new QLabel(
        KLLocalizedString(
            "This layer has no filters. Choose one from the Filter menu or with the + button to add it."),
        listView_);
    needToAddFiltersView_->setWordWrap(true);
    needToAddFiltersView_->setAlignment(Qt::AlignCenter);
    needToAddFiltersView_->setContentsMargins(12, 24, 12, 24);
    listLayout_->addWidget(needToAddFiltersView_);
    // The stretch must stay the last entry of the layout: it pushes the rows to the top, and
    // loadFilterChain inserts new rows just before it.
    listLayout_->addStretch();
    scrollArea_->setWidget(listView_);
    listView_->setAcceptDrops(true);
    // The list is a plain widget with no drop handling of its own; eventFilter, next to the other
    // drag code, does that work.
    listView_->installEventFilter(this);
    column->addWidget(scrollArea_, 1);

    connect(commitButton_, &QPushButton::clicked, this, [this] { commitLayerStyle(); });
    connect(showHideButton_, &QPushButton::clicked, this, [this] { disableLayerStyleAction(); });
    connect(addFilterButton_, &QPushButton::clicked, this, [this] { showAddNewFilterBrowser(); });
    // The cog menu opens on mouse-down, as a context menu.
    connect(cogMenuButton_, &QPushButton::pressed, this, [this] {
        showCogMenuAction();
        // The open menu may take the mouse release, which would leave the button drawn as pressed.
        // The button is checked first because a menu action may have taken the palette's widgets
        // down.
        if (cogMenuButton_) cogMenuButton_->setDown(false);
    });
    buildCogMenu();
    connect(hideHudButton_, &QPushButton::clicked, this, [this] { toggleHUDVisibiltiy(); });

    auto &center = ns::NotificationCenter::defaultCenter();
    QPointer<GVZaredaViewController> self(this);
    // Each reaction captures the bare palette pointer, so it runs only after the guarded one has
    // shown that the palette still exists. The entries in observers_ hold the registrations until
    // the destructor or jettison clears them.
    auto observe = [&](const QString &name, std::function<void()> reaction) {
        observers_.emplace_back(
            center, center.addObserverForName(name, nullptr, [self, reaction](const ns::Notification &) {
                if (self) reaction();
            }));
    };
    // These can change which layer is shown or which filters it has, so the rows are rebuilt.
    for (const QString &name :
         {GVDocumentActiveLayerChangedNotification, GVLayerMaskSelectionChangedNotification,
          GVLayerVisibilityDidChangeNotification, GVLayerCountChangeNotification,
          GVLayerStyleFilterCountDidChangeNotification})
        observe(name, [this] { reloadStyleChain(); });
    // These change only what can be used, so the buttons are validated and the editors stay as
    // they are, along with what is being edited in them.
    for (const QString &name : {GVLayerLockDidToggleNotification, GVLayerStyleDisabledChangeNotification})
        observe(name, [this] { validateButtons(); });
    observe(GVZaredaPresetsDidChangeNotification, [this] { loadPresetsMenu(); });
    // The stroke colour is treated as the front colour and the fill colour as the back one.
    observe(GVStrokeColorDidChangeNotification, [this] { updateColorsForPreviewFilterIsFront(true); });
    observe(GVFillColorDidChangeNotification, [this] { updateColorsForPreviewFilterIsFront(false); });
    validateButtons();
}

// Takes the current layer, or its mask, from the current document and rebuilds the rows from its
// chain. An inactive palette lets go of its layer and shows no rows.
void GVZaredaViewController::reloadStyleChain() {
    view();
    if (active_) {
        auto document = currentDocument();
        std::shared_ptr<GVLayer> layer = document ? document->currentLayerOrMask() : nullptr;
        // Set before the rows are loaded, because loadFilterChain validates the buttons and
        // refreshes the canvas of the working layer.
        workingLayer_ = layer;
        // The pointer refers to the chain inside the layer, which the local layer variable keeps
        // alive during the call.
        loadFilterChain(layer ? &layer->styleChain() : nullptr);
    } else {
        workingLayer_.reset();
        loadFilterChain(nullptr);
    }
    validateButtons();
}

// Replaces every row with new editors for the given chain; null leaves the palette empty. Old
// editors leave the layout before new ones enter it, so the two sets don't mix.
void GVZaredaViewController::loadFilterChain(const GVLayerFilterChain *chain) {
    // The old editors may be the ones whose button started this reload: they are cleaned up now and
    // released on the next turn of the event loop.
    auto retired = std::make_shared<std::vector<std::shared_ptr<GVZaredaFilterViewController>>>(
        std::move(filterControllers_));
    filterControllers_.clear();
    for (auto &editor : *retired) {
        editor->cleanup();
        if (QWidget *v = editor->view()) {
            v->hide();
            if (listLayout_) listLayout_->removeWidget(v);
        }
    }
    // The lambda holds the last shared reference to the list of old editors. The timer is bound to
    // the palette, so if the palette goes first the lambda is dropped and the editors are released
    // with it.
    if (!retired->empty()) QTimer::singleShot(0, this, [retired] { retired->clear(); });

    if (chain)
        for (const auto &entry : *chain) {
            // Entries of another filter type, and filters for which no editor can be made, get no
            // row.
            auto filter = std::dynamic_pointer_cast<GVZaredaFilter>(entry);
            if (!filter) continue;
            auto editor = GVZaredaFilterViewController::filterViewControllerWithFilter(filter, this);
            if (!editor) continue;
            editor->setIndexInChain(qint64(filterControllers_.size()));
            // The place before the last entry is the one above the stretch. With just the label
            // and the stretch, count() is 2 and the first row goes to 1; the next one finds 3
            // entries and goes to 2.
            if (listLayout_) listLayout_->insertWidget(listLayout_->count() - 1, editor->view());
            filterControllers_.push_back(std::move(editor));
        }
    // Called after the new editors are in the list, since it also sets each one's enabled state.
    validateButtons();
    if (needToAddFiltersView_) needToAddFiltersView_->setVisible(filterControllers_.empty());
    // The handles follow the new editors.
    if (GVCanvas *canvas = workingCanvas()) {
        canvas->setSurfaceNeedsDisplay();
        canvas->updateCursors();
    }
}

// The title names what a click will do, so it says “Disable” while the filters are shown. Two or
// more filters give the plural; no layer gives “Disable Filter”.
QString GVZaredaViewController::showHideTitle() const {
    auto layer = workingLayer();
    const bool shown = !layer || layer->showStyleChain();
    const bool many = layer && layer->styleChain().size() >= 2;
    if (shown) return many ? KLLocalizedString("Disable Filters") : KLLocalizedString("Disable Filter");
    return many ? KLLocalizedString("Enable Filters") : KLLocalizedString("Enable Filter");
}

// Sets the state of the buttons, the cog menu and the editors from the working layer. Each flag
// includes the test for a layer, so without one they are false and the buttons are disabled.
void GVZaredaViewController::validateButtons() {
    auto layer = workingLayer();
    const bool locked = layer && layer->isLocked();
    const bool visible = layer && layer->visible();
    const bool hasFilters = layer && !layer->styleChain().empty();
    // Flattening writes into pixels, so beyond a visible, unlocked layer with filters it needs a
    // bitmap or a mask.
    if (commitButton_) commitButton_->setEnabled(visible && !locked && hasFilters && layer->isBitmapOrMask());
    if (addFilterButton_) addFilterButton_->setEnabled(layer && visible && !locked);
    // The lock isn't considered here or for the show/hide button: copying, exporting and hiding
    // filters stay available on a locked layer.
    if (cogMenuButton_) cogMenuButton_->setEnabled(layer && visible);
    validateCogMenu();
    hudButtonImageName_ = hideHUD_ && hasFilters ? QStringLiteral("template.canvas.disabledhud")
                                                 : QStringLiteral("template.canvas.hud");
    if (hideHudButton_) {
        hideHudButton_->setEnabled(visible && !locked && hasFilters);
        // A click has already toggled the checkable button, so this puts it in line with hideHUD_.
        // setChecked doesn't emit clicked, so toggleHUDVisibiltiy isn't called again.
        hideHudButton_->setChecked(!hideHUD_);
        hideHudButton_->setObjectName(hudButtonImageName_);
    }
    if (showHideButton_) {
        showHideButton_->setText(showHideTitle());
        showHideButton_->setEnabled(hasFilters && visible);
    }
    if (!layer) return;
    const bool shown = layer->showStyleChain();
    for (auto &editor : filterControllers_) {
        const bool enabled = editor->filter()->isEnabled();
        // With the chain shown and the layer unlocked, an enabled filter gives true, true and a
        // disabled one false, true. When the chain is hidden or the layer locked, an enabled
        // filter gives false, false and a disabled one still false, true.
        editor->setViewEnabled(shown && !locked && enabled, (shown && !locked) || !enabled);
    }
}

// Prepares a new filter for the layer's document, or for the current one when the layer has none.
// Without a document there is no size or colour space to go by, and the filter just gets its own
// defaults.
void GVZaredaViewController::applyZaredaDefaultsToFilter(GVZaredaFilter &entry) {
    auto layer = workingLayer();
    std::shared_ptr<GVDocumentInterface> document = layer ? layer->document() : nullptr;
    if (!document) document = currentDocument();
    if (!document) {
        if (ci::CIFilterPtr f = entry.cifilter()) f->setDefaults();
        return;
    }
    applyZaredaDefaults(entry, document->canvasBounds());
    // The colours come second because applyZaredaDefaults starts with setDefaults, which would
    // wipe them out.
    setToolColors(entry, true, true, document->colorSpace());
}

// A colour source that has been set goes first, then the tool palette. With neither, the front
// colour is black and the back colour white.
cg::Color GVZaredaViewController::toolColor(bool front) const {
    if (toolColorSource_) return toolColorSource_(front);
    if (GVToolPaletteController *tpc = paletteController())
        return front ? tpc->frontColor() : tpc->backColor();
    return cg::Color::gray(front ? 0.0 : 1.0);
}

// The front colour goes to inputColor and inputColor0, the back colour to inputColor1. The
// filter's key list is checked first, so a filter without these inputs is left as it is.
void GVZaredaViewController::setToolColors(GVZaredaFilter &entry, bool front, bool back,
                                           const cg::ColorSpaceRef &space) {
    ci::CIFilterPtr f = entry.cifilter();
    if (!f) return;
    const QStringList keys = f->inputKeys();
    auto colour = [&](bool isFront) {
        return QVariant::fromValue(klCIColorWithColorSpace(toolColor(isFront), space));
    };
    if (front) {
        // For this filter inputColor is the reference white, not a drawing colour, and the tool
        // colour would tint the whole image.
        if (keys.contains(QStringLiteral("inputColor")) && f->name() != QLatin1String("CIWhitePointAdjust"))
            f->setValue(colour(true), QStringLiteral("inputColor"));
        if (keys.contains(QStringLiteral("inputColor0")))
            f->setValue(colour(true), QStringLiteral("inputColor0"));
    }
    if (back && keys.contains(QStringLiteral("inputColor1")))
        f->setValue(colour(false), QStringLiteral("inputColor1"));
}

// Follows a change of tool colour in the filter being previewed. Filters already in the chain keep
// the colours they have.
void GVZaredaViewController::updateColorsForPreviewFilterIsFront(bool front) {
    auto layer = workingLayer();
    auto *preview = layer ? dynamic_cast<GVZaredaFilter *>(layer->zaredaPreviewFilter().get()) : nullptr;
    if (!preview) return;
    // One of the two flags is true at a time, so the colour that didn't change isn't written again
    // over what the filter holds.
    setToolColors(*preview, front, !front, layer->document() ? layer->document()->colorSpace() : nullptr);
    layer->setNeedsDisplayInCanvas();
}

// Makes the layer ready for a filter that applies to the selection. Returns false only when the
// person cancels; without a layer or a selection there is nothing to prepare and the answer is
// true.
bool GVZaredaViewController::commitLayerFiltersIfSelectionIsPresentAndShouldContinue() {
    auto layer = workingLayer();
    if (!layer) return true;
    auto *services = dynamic_cast<GVLayerCanvasServices *>(layer->canvas().get());
    if (!services || !services->hasSelection()) return true;
    // A chain that already applies to the selection can take more filters. One that applies to the
    // whole layer can't be mixed with them, so it is flattened first.
    if (!layer->shouldApplyStyleChainToSelection() && !layer->styleChain().empty()) {
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        const QString suppress = QStringLiteral("hideZaredaCommitMessageOnFilterWithSelectionPref");
        // Once the message has been suppressed, the chain is flattened without asking.
        if (!defaults.boolForKey(suppress)) {
            KLAlert alert;
            alert.setMessageText(KLLocalizedString("Flatten Filters?"));
            alert.setInformativeText(
                KLLocalizedString("In order to apply a filter to a selection, you must first "
                                  "flatten any filters you already have on the layer."));
            alert.addButtonWithTitle(KLLocalizedString("OK"));
            alert.addButtonWithTitle(KLLocalizedString("Cancel"));
            alert.setShowsSuppressionButton(true);
            const int answer = alert.runModal();
            if (answer != KLAlert::FirstButtonReturn) return false;
            // The box is only honoured with "OK": after "Cancel" it would make every later filter
            // flatten without asking.
            if (alert.suppressionButtonState()) defaults.setBool(true, suppress);
        }
        commitLayerStyle();
    }
    if (layer->isBitmap()) layer->setShouldApplyStyleChainToSelectionWithUndo(true);
    return true;
}

void GVZaredaViewController::showAddNewFilterBrowser(QObject *) {
    view();
    if (!commitLayerFiltersIfSelectionIsPresentAndShouldContinue()) return;
    // Taken after the question above, because flattening reloads the chain and sets the working
    // layer anew.
    openingLayer_ = workingLayer_;
    if (addFilterPopover_) {
        // A new browser each time: the old one goes with its popover.
        addFilterPopover_->setDelegate(nullptr);
        addFilterPopover_->close();
        addFilterPopover_->deleteLater();
    }
    auto *popover = new ns::Popover(this);
    // Stored before the popover is shown, since popoverDidClose ignores popovers other than this
    // one.
    addFilterPopover_ = popover;
    bvc_ = GVZaredaFilterBrowserViewController::zaredaFilterBrowserForMVC(this);
    // The popover is given a bare pointer to the browser further down, so bvc_ is what keeps the
    // browser alive while it is open.
    bvc_->setContainingPopover(popover);
    popover->setContentViewController(bvc_.get());
    popover->setDelegate(this);
    popover->showRelativeToRect(QRectF(), addFilterButton_, ns::RectEdge::MaxY);
    if (bvc_->filterSearchField()) bvc_->filterSearchField()->setFocus();
}

// Opens a new browser even when one is already open; the old popover is closed by
// showAddNewFilterBrowser.
void GVZaredaViewController::toggleAddNewFilterBrowser(QObject *sender) {
    showAddNewFilterBrowser(sender);
}

// A late message from a popover that has since been replaced must not remove the preview belonging
// to the new one.
void GVZaredaViewController::popoverDidClose(ns::Popover *popover) {
    if (popover != addFilterPopover_.data()) return;
    cancelOperation();
}

// Takes the previewed filter off the layer and leaves the chain alone. Without a preview it
// returns before asking for a redraw, so it can be called at any time.
void GVZaredaViewController::cancelOperation(QObject *) {
    auto layer = workingLayer();
    if (!layer || !layer->zaredaPreviewFilter()) return;
    layer->setZaredaPreviewFilter(nullptr);
    layer->setNeedsDisplayInCanvas();
}

// Sets the state at once, without the fade and without updating the HUD button, both of which
// toggleHUDVisibiltiy takes care of.
void GVZaredaViewController::setShouldHideHUD(bool hide) {
    hideHUD_ = hide;
    if (auto layer = workingLayer()) layer->setNeedsDisplayInCanvas();
    if (GVCanvas *canvas = workingCanvas()) {
        canvas->setSurfaceNeedsDisplay();
        canvas->updateCursors();
    }
}

// Null without a layer, and also when the layer's canvas is missing or isn't a GVCanvas, so
// callers have to check it.
GVCanvas *GVZaredaViewController::workingCanvas() const {
    auto layer = workingLayer();
    return layer ? dynamic_cast<GVCanvas *>(layer->canvas().get()) : nullptr;
}

// Drawing and cursor regions both ask this, so the cursors change only where handles may be drawn.
bool GVZaredaViewController::showsCanvasHandles() const {
    auto layer = workingLayer();
    return active_ && !hideHUD_ && layer && layer->showStyleChain();
}

void GVZaredaViewController::resetHandleCursorRectsInCanvas(GVCanvas *canvas) {
    if (!canvas || !showsCanvasHandles()) return;
    // A copy: a region's block may rebuild the rows.
    const auto editors = filterControllers_;
    for (const auto &editor : editors)
        editor->resetCursorRectsInCanvas(canvas);
}

bool GVZaredaViewController::drawHandlesInCanvas(const QRectF &rect, GVCanvas *canvas) {
    if (!canvas || !showsCanvasHandles()) return false;
    bool drew = false;
    for (const auto &editor : filterControllers_)
        drew |= editor->drawRect(rect, canvas);
    return drew;
}

void GVZaredaViewController::resetCursorRectsInCanvas(GVPaletteCanvas *canvas) {
    resetHandleCursorRectsInCanvas(GVRealCanvas(canvas));
}

bool GVZaredaViewController::drawRectInSurfaceForCanvas(QRectF rect, GVPaletteCanvas *canvas) {
    return drawHandlesInCanvas(rect, GVRealCanvas(canvas));
}

// Hiding takes effect at once, while showing starts a fade. hudAnimationStep_ starts at 0 when the
// handles appear and is brought up to 1 by the animation.
void GVZaredaViewController::toggleHUDVisibiltiy(QObject *) {
    hideHUD_ = !hideHUD_;
    hudAnimationStep_ = hideHUD_ ? 1.0 : 0.0;
    auto layer = workingLayer();
    if (layer) layer->setNeedsDisplayInCanvas();
    if (GVCanvas *canvas = workingCanvas()) {
        canvas->setSurfaceNeedsDisplay();
        canvas->updateCursors();
    }
    validateButtons();
    // An earlier fade may still be running after a quick second click; it has to stop, or it would
    // go on changing the step.
    if (hudAnimation_) hudAnimation_->stopAnimation();
    if (hideHUD_) return;
    // The handles fade in over a quarter second without holding up the event loop.
    hudAnimation_ = std::make_unique<KLSimpleBlockAnimation>();
    hudAnimation_->setDuration(0.25);
    hudAnimation_->setAnimationCurve(ns::Animation::Curve::EaseInOut);
    hudAnimation_->setFrameRate(60);
    hudAnimation_->setAnimationBlockingMode(ns::Animation::BlockingMode::Nonblocking);
    QPointer<GVZaredaViewController> self(this);
    // The block runs later from the event loop, so it looks up the palette, layer and canvas at
    // each step; the current layer may have changed since the click.
    hudAnimation_->animateWithBlock([self](float progress, KLSimpleBlockAnimation *) {
        if (!self) return;
        self->hudAnimationStep_ = std::clamp(double(progress), 0.0, 1.0);
        if (auto layer = self->workingLayer()) layer->setNeedsDisplayInCanvas();
        if (GVCanvas *canvas = self->workingCanvas()) canvas->setSurfaceNeedsDisplay();
    });
}

// Sets a filter's geometry to suit a canvas of the given size. It is static and sets no colours,
// so it also works without a palette. Values the code below doesn't name keep the filter's own
// defaults.
void GVZaredaViewController::applyZaredaDefaults(GVZaredaFilter &entry, const QRectF &bounds) {
    ci::CIFilterPtr f = entry.cifilter();
    if (!f) return;
    f->setDefaults();
    const double w = bounds.width(), h = bounds.height();
    const QString n = f->name();
    const QStringList keys = f->inputKeys();
    auto point = [](double x, double y) { return QVariant::fromValue(ci::CIVector::vectorWithX(x, y)); };
    if (keys.contains(ci::kCIInputCenterKey)) {
        // These three repeat a pattern or grid, which is anchored at the canvas origin. Others
        // start in the middle, rounded down: a canvas of 801 by 600 gives 400, 300.
        const bool origin = n == QLatin1String("GVGridGenerator") ||
                            n == QLatin1String("CICheckerboardGenerator") ||
                            n == QLatin1String("CIPixellate");
        f->setValue(origin ? point(0, 0) : point(std::floor(w / 2), std::floor(h / 2)),
                    ci::kCIInputCenterKey);
    }
    if (n == QLatin1String("CILinearGradient") || n == QLatin1String("CISmoothLinearGradient") ||
        n == QLatin1String("GVLinearGradientBlur")) {
        // The margin keeps the end points off the canvas edge: at 800 by 600 they are 400, 4 and
        // 400, 596. Below a height of 10 it is dropped, because at 8 both points would fall on 4
        // and at 6 they would change places.
        const double m = h < 10 ? 0 : 4;
        f->setValue(point(std::floor(w / 2), m), QStringLiteral("inputPoint1"));
        f->setValue(point(std::floor(w / 2), h - m), QStringLiteral("inputPoint0"));
    }
    if (n == QLatin1String("GVLinearMultistopGradient") || n == QLatin1String("GVRadialMultistopGradient"))
        f->setValue(6, QStringLiteral("inputColorInterpolation"));
    // This gradient runs from side to side: at 800 by 600 from 4, 300 to 796, 300.
    if (n == QLatin1String("GVLinearMultistopGradient")) {
        const double m = h < 10 ? 0 : 4;
        f->setValue(point(m, std::floor(h / 2)), QStringLiteral("inputPoint0"));
        f->setValue(point(w - m, std::floor(h / 2)), QStringLiteral("inputPoint1"));
    }
    // Radii are based on the shorter side so that the circles fit the canvas. For 800 by 600, r is
    // 600: the outer radius is 399 and the inner one 3, or 66 for the blur. Rounding the small
    // inner radius up keeps it at 1 or more, as with r 100, where 0.5 becomes 1.
    const double r = std::min(w, h);
    if (n == QLatin1String("GVRadialMultistopGradient") || n == QLatin1String("GVRadialGradientBlur") ||
        n == QLatin1String("CIRadialGradient")) {
        f->setValue(n == QLatin1String("GVRadialGradientBlur") ? std::floor(0.11111 * r)
                                                               : std::ceil(0.005 * r),
                    QStringLiteral("inputRadius0"));
        f->setValue(std::floor(0.66666 * r), QStringLiteral("inputRadius1"));
    }
    if (n == QLatin1String("CIVignetteEffect"))
        f->setValue(std::floor(0.66666 * r), QStringLiteral("inputRadius"));
    if (n == QLatin1String("GVTiltShiftFilter"))
        f->setValue(point(std::floor(w / 2), std::floor(h / 2)), QStringLiteral("inputLocation"));
    for (const QString &key : {QStringLiteral("inputExtent"), QStringLiteral("inputRectangle")}) {
        if (!keys.contains(key)) continue;
        const ci::CIVector v = f->valueForKey(key).value<ci::CIVector>();
        // An all-zero rectangle counts as not set and becomes the whole canvas; a default the
        // filter brings along is kept.
        if (v.X() == 0 && v.Y() == 0 && v.Z() == 0 && v.W() == 0)
            f->setValue(QVariant::fromValue(ci::CIVector::vectorWithRect(bounds)), key);
        // Only the first of the two keys that the filter has is handled, so inputExtent goes
        // before inputRectangle.
        break;
    }
}

// Flattens the chain into a bitmap layer or mask and rebuilds the rows. For other layers, or none,
// it just reloads. If the person declines to unlock the layer, nothing is changed.
void GVZaredaViewController::commitLayerStyle() {
    auto layer = workingLayer();
    auto *bitmap = dynamic_cast<GVBitmapLayer *>(layer.get());
    if (bitmap && layer->isBitmapOrMask()) {
        if (layer->checkIfLockedAndStopIfUnlockDeclined()) return;
        // Recorded before the flattening, while the layer still has the chain to be remembered.
        GVZaredaWindowController::setLastAppliedFilterChain(
            GVZaredaFilter::filterParameterListFromFilterChain(layer->styleChain()));
        bitmap->commitLayerStyleAction();
    }
    reloadStyleChain();
}

void GVZaredaViewController::disableLayerStyleAction(QObject *) {
    if (auto layer = workingLayer()) layer->setShowStyleChain(!layer->showStyleChain());
    validateButtons();
}

void GVZaredaViewController::deactivate() {
    active_ = false;
    // With active_ already false, the reload releases the working layer and removes the rows.
    reloadStyleChain();
}

void GVZaredaViewController::didLoadInPalette() {
    GVPaletteViewController::didLoadInPalette();
    // Must be set before the reload, which otherwise would leave the palette empty.
    active_ = true;
    reloadStyleChain();
}

void GVZaredaViewController::willUnloadInPalette() {
    GVPaletteViewController::willUnloadInPalette();
    // This stops the canvas handles at once through showsCanvasHandles. The rows stay until the
    // next reload, which clears them.
    active_ = false;
}

void GVZaredaViewController::frontWindowChanged() {
    GVPaletteViewController::frontWindowChanged();
    // Another window in front may mean another document, and with it another current layer.
    reloadStyleChain();
}

void GVZaredaViewController::jettison() {
    // The observers go first, so a notification sent while the base class clears up can't start a
    // reload.
    observers_.clear();
    GVPaletteViewController::jettison();
}

// Connects the filter palette to the rest of the program: attribute and tone editors, defaults for
// new filters, the palette class itself, and presets by name for scripts and documents. It has to
// run before those parts are used.
void GVRegisterFilterPaletteClasses() {
    GVRegisterZaredaAttributeClasses();
    GVRegisterToneEditorClasses();
    // Filters added by a command get their geometry here without a palette, and therefore without
    // the tool colours. Other filter types, and layers without a document, are left alone.
    GVFilterCommands::setNewFilterDefaults([](GVLayerFilterInterface &filter, GVLayer &layer) {
        auto *entry = dynamic_cast<GVZaredaFilter *>(&filter);
        if (entry && layer.document())
            GVZaredaViewController::applyZaredaDefaults(*entry, layer.document()->canvasBounds());
    });
    GVPaletteViewController::registerPaletteClass(QStringLiteral("GVZaredaViewController"),
                                                  [] { return new GVZaredaViewController; });
    // Scripts and the workflow actions apply layer-style presets by name.
    auto loadPreset = [](const QString &name, const std::shared_ptr<GVLayer> &layer) {
        // False means that there is no layer or no preset of exactly this name. True means the
        // request was taken up, not that the chain changed: it is also returned when a locked
        // layer stays locked.
        if (!layer || !GVZaredaViewController::containsPresetWithName(name)) return false;
        const auto palettes = GVZaredaViewController::livePalettes();
        if (!palettes.empty()) {
            // The oldest open palette does the work, so its rows are refreshed and its question
            // about flattening and the Shift key apply.
            palettes.front()->loadPresetWithNameToLayer(name, layer);
            return true;
        }
        // No palette open: the preset's chain goes in front of the layer's own.
        if (layer->checkIfLockedAndStopIfUnlockDeclined()) return true;
        GVLayerFilterChain chain = GVZaredaFilter::filterChainFromFilterParameterList(
            GVZaredaViewController::mutableLayerStylePresets().value(name).toList());
        // Shift isn't consulted on this path, so the layer's own filters are kept: preset P on a
        // layer with A gives P A.
        for (const auto &present : layer->styleChain())
            chain.push_back(present);
        layer->setStyleChain(std::move(chain));
        layer->setShowStyleChain(true);
        return true;
    };
    GVDocumentScriptingServices &scripting = GVDocumentScriptingServices::shared();
    scripting.orderedLayerStylePresetNames = [] {
        return GVZaredaViewController::orderedLayerStylePresetNames();
    };
    // The hooks outlive this function, so each holds its own copy of loadPreset. The document
    // isn't needed, as the layer is passed in.
    scripting.loadPresetToLayer = [loadPreset](GVDocument &, const QString &name,
                                               const std::shared_ptr<GVLayer> &layer) {
        return loadPreset(name, layer);
    };
    // Here the caller names no layer, so the preset goes to the document's current one.
    GVDocument::setFilterPresetLookupHook([loadPreset](GVDocument &document, const QString &name) {
        return loadPreset(name, document.currentLayer());
    });
}
