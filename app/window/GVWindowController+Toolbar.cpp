// The document window's toolbar: the tools group (share and show/hide tools) at the leading edge,
// the inspector switcher over the inspector pane, kept there by a spacer that follows the split
// view's divider before that pane, or a single inspector toggle. The toolbar is made anew on every
// load; the group views survive the reload because they are the window's own. Icons only, no
// customisation; the platform's toolbar styles are recorded but look the same here.
#include "window/GVDrawWindow.h"
#include "window/GVWindowChrome.h"
#include "window/GVWindowController.h"

#include "document/GVDocument.h"
#include "foundation/GVTheme.h"
#include "foundation/KLColorView.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLSystemInformation.h"
#include "ns/UserDefaults.h"
#include "window/GVWindowImages.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QSplitter>
#include <QToolButton>

namespace {

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

const QString kTools = QStringLiteral("Tools");
const QString kTrack = QStringLiteral("InspectorsTrack");
const QString kFlexHack = QStringLiteral("BuggyTrackerFlexHack");
const QString kInspectors = QStringLiteral("Inspectors");
const QString kToggle = QStringLiteral("InspectorToggle");

// The theme's toolbar-group metrics.
constexpr double ToolbarGroupCornerRadius = 8;
constexpr double ToolPaletteBorderWidth = 1;

QColor toolPaletteBorderColor() {
    return KLIsDarkMode() ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30);
}

// Whether the toolbar item borders are drawn (the theme's choice; none by default).
bool shouldDrawToolbarItemBorder() {
    return defaults().boolForKey(QStringLiteral("drawToolbarItemBorders"));
}

// Keeps the tracking separator over the divider when the panes change size.
class SplitWatcher : public QObject {
public:
    SplitWatcher(GVWindowController *controller, QSplitter *splitter)
        : QObject(splitter), controller_(controller) {
        splitter->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && controller_)
            controller_->updateToolbar();
        return false;
    }

private:
    QPointer<GVWindowController> controller_;
};

} // namespace

// ---- The chrome's state ----

GVWindowChrome &GVWindowController::chrome() const {
    if (!chrome_) chrome_ = std::make_shared<GVWindowChrome>(const_cast<GVWindowController *>(this));
    return *chrome_;
}

ns::ToolbarItem *GVWindowChrome::ToolbarDelegate::itemForItemIdentifier(ns::Toolbar *,
                                                                        const QString &identifier, bool) {
    return controller_->toolbarItem(identifier);
}

QStringList GVWindowChrome::ToolbarDelegate::defaultItemIdentifiers(ns::Toolbar *) {
    return controller_->toolbarDefaultItemIdentifiers();
}

ns::Toolbar *GVWindowController::windowToolbar() const {
    return chrome().windowToolbar;
}

ns::ToolbarItem *GVWindowController::toolbarItem(const QString &identifier) const {
    return chrome().toolbarItems.value(identifier);
}

QWidget *GVWindowController::toolbarShareImageHoldingView() const {
    return chrome().shareImageHoldingView;
}
QWidget *GVWindowController::toolbarPaletteSegmentedSwitcherView() const {
    return chrome().segmentedSwitcherView;
}

// ---- Building ----

void GVWindowController::loadToolbar() {
    if (!drawWindow_) return;
    auto &c = chrome();
    auto *mainWindow = static_cast<QMainWindow *>(drawWindow_.data());
    if (!c.parking) {
        c.parking = new QWidget(drawWindow_);
        c.parking->setObjectName(QStringLiteral("parkedViews"));
        c.parking->hide();
    }
    // The group holders and their buttons outlive the toolbar they sit in: each load wraps them in
    // views of its own, which go with that toolbar. The first load replaces the plain toolbar the
    // window was built with, and its buttons.
    if (!c.shareImageHoldingView) {
        c.shareImageHoldingView = new KLColorView(c.parking);
        c.shareImageHoldingView->setObjectName(QStringLiteral("toolbarShareImageHoldingView"));
        auto *layout = new QHBoxLayout(c.shareImageHoldingView);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(2);
        shareImageButton_ = new QToolButton(c.shareImageHoldingView);
        shareImageButton_->setObjectName(QStringLiteral("shareImageButton"));
        shareImageButton_->setAutoRaise(true);
        shareImageButton_->setToolTip(KLLocalizedString("Share"));
        connect(shareImageButton_, &QToolButton::clicked, this,
                [this] { showShareMenuOnSender(shareImageButton_); });
        hideToolsButton_ = new QToolButton(c.shareImageHoldingView);
        hideToolsButton_->setObjectName(QStringLiteral("hideToolsButton"));
        hideToolsButton_->setAutoRaise(true);
        hideToolsButton_->setToolTip(KLLocalizedString("Hide Tools"));
        connect(hideToolsButton_, &QToolButton::clicked, this, [this] { toggleToolPicker(); });
        layout->addWidget(shareImageButton_);
        layout->addWidget(hideToolsButton_);
    }
    if (!c.segmentedSwitcherView) {
        c.segmentedSwitcherView = new KLColorView(c.parking);
        c.segmentedSwitcherView->setObjectName(QStringLiteral("toolbarPaletteSegmentedSwitcherView"));
        auto *layout = new QHBoxLayout(c.segmentedSwitcherView);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(0);
        layout->setAlignment(Qt::AlignCenter);
        const char *tips[] = {"Tool Options", "Filters", "Processors"};
        for (int i = 0; i < 3; ++i) {
            segments_[i] = new QToolButton(c.segmentedSwitcherView);
            segments_[i]->setCheckable(true);
            segments_[i]->setAutoRaise(true);
            segments_[i]->setToolTip(KLLocalizedString(tips[i]));
            connect(segments_[i], &QToolButton::clicked, this,
                    [this, i] { toolbarSegmentedInspectorAction(i); });
            layout->addWidget(segments_[i]);
        }
        viewDidChangeEffectiveAppearance();
    }
    c.shareImageHoldingView->setParent(c.parking);
    c.segmentedSwitcherView->setParent(c.parking);
    const auto wrap = [](QWidget *holder, const char *name) {
        auto *wrapper = new QWidget;
        wrapper->setObjectName(QString::fromLatin1(name));
        auto *layout = new QHBoxLayout(wrapper);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(holder);
        holder->show();
        return wrapper;
    };

    // 1. A new toolbar and a new item table. The old toolbar (the first build's plain one as well)
    // goes with the items it holds.
    QToolBar *old = toolbar_;
    auto *toolbar = new ns::Toolbar(ToolbarIdentifier, drawWindow_);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    c.windowToolbar = toolbar;
    c.toolbarItems.clear();

    // 2. The inspector switcher.
    auto *inspectors = new ns::ToolbarItem(kInspectors);
    inspectors->setParent(toolbar);
    inspectors->setLabel(KLLocalizedString("Inspectors"));
    inspectors->setToolTip(KLLocalizedString("Inspectors"));
    inspectors->setView(wrap(c.segmentedSwitcherView, "inspectorsItemView"));
    inspectors->setBordered(false);
    c.toolbarItems.insert(kInspectors, inspectors);

    // 3. The tracking separator over the divider before the inspector pane.
    const bool floating = defaults().boolForKey(QStringLiteral("floatInspectors"));
    if (splitViewController_ && splitViewController_->splitViewItems().size() >= 2 && !floating) {
        auto *track = new ns::ToolbarItem(kTrack);
        track->setParent(toolbar);
        auto *view = new QWidget;
        view->setObjectName(QStringLiteral("inspectorsTrackView"));
        view->setFixedSize(1, 24);
        track->setView(view);
        track->setTag(qint64(splitViewController_->splitViewItems().size()) - 2);
        c.toolbarItems.insert(kTrack, track);
        // Later than macOS 26 only: never here.
    }

    // 4 and 5. The tools group, at the leading edge.
    auto *tools = new ns::ToolbarItem(kTools);
    tools->setParent(toolbar);
    tools->setLabel(KLLocalizedString("Tools"));
    tools->setPaletteLabel(KLLocalizedString("Tools"));
    tools->setToolTip(KLLocalizedString("Tools"));
    tools->setView(wrap(c.shareImageHoldingView, "toolsItemView"));
    tools->setBordered(false);
    tools->setNavigational(true);
    c.toolbarItems.insert(kTools, tools);

    // 6. The inspector toggle.
    auto *toggle = new ns::ToolbarItem(kToggle);
    toggle->setParent(toolbar);
    toggle->setLabel(KLLocalizedString("InspectorToggle"));
    toggle->setPaletteLabel(KLLocalizedString("InspectorToggle"));
    toggle->setToolTip(KLLocalizedString("Inspector visibility"));
    toggle->setImage(QIcon(QPixmap::fromImage(GVTemplatedImageWithColorName(
        KLIsDarkMode() ? Qt::white : Qt::black,
        GVWindowImageNamed(QStringLiteral("toolbar.sidebar_right"), QSize(20, 20), 1), QStringLiteral("tint"),
        1))));
    toggle->setActionName(QStringLiteral("toggleToolInspector:"));
    toggle->setTarget(this);
    toggle->setNavigational(false);
    c.toolbarItems.insert(kToggle, toggle);

    // 7. The groups' borders and backgrounds follow the theme.
    const bool edgeToEdge = canvasIsEdgeToEdge();
    for (KLColorView *holder : {c.segmentedSwitcherView.data(), c.shareImageHoldingView.data()}) {
        holder->didChangeApperanceHandler = [edgeToEdge](KLColorView *view) {
            view->setBorderWidth(shouldDrawToolbarItemBorder() ? std::max(ToolPaletteBorderWidth, 1.0) : 0);
            view->setBorderColor(toolPaletteBorderColor());
            view->setCornerRadius(ToolbarGroupCornerRadius);
            view->backgroundColor =
                edgeToEdge ? (KLIsDarkMode() ? QColor(30, 30, 30) : QColor(236, 236, 236)) : QColor();
            view->backgroundColorDark = view->backgroundColor;
        };
        holder->viewDidChangeEffectiveAppearance();
    }
    // 8. No item is bordered.
    for (const auto &item : std::as_const(c.toolbarItems))
        if (item) item->setBordered(false);
    // 9. Without the glass style: the switcher's holder is 32 points high.
    c.segmentedSwitcherView->setFixedHeight(32);

    // 10. Icons only, no customisation, the controller as delegate; the window takes the toolbar.
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->setIconSize(QSize(20, 20));
    toolbar->setDelegate(&c.delegate);
    // Items the identifiers left out belong to the toolbar object, their views to the parking.
    if (old) {
        mainWindow->removeToolBar(old);
        delete old;
    }
    mainWindow->addToolBar(Qt::TopToolBarArea, toolbar);
    toolbar_ = toolbar;
    toolbar->show();

    // The tracking separator follows the divider before the inspector pane: when it is dragged and
    // when the panes change size.
    if (splitViewController_) {
        QPointer<GVWindowController> self(this);
        connect(splitViewController_->splitView(), &QSplitter::splitterMoved, toolbar, [self] {
            if (self) self->updateToolbar();
        });
        if (!c.splitWatcher) c.splitWatcher = new SplitWatcher(this, splitViewController_->splitView());
    }
    updateToolbar();
}

QStringList GVWindowController::toolbarDefaultItemIdentifiers() const {
    QStringList identifiers;
    if (!defaults().boolForKey(QStringLiteral("floatInspectors"))) identifiers << kTools;
    identifiers << ns::Toolbar::FlexibleSpaceItemIdentifier;
    if (defaults().boolForKey(QStringLiteral("hideInspectorsToolbar"))) {
        identifiers << kToggle;
        return identifiers;
    }
    // The late edge (edge-to-edge on systems after macOS 26) never applies here.
    const bool lateEdge = false;
    const bool hidden = toolInspectorIsHidden();
    if (!lateEdge && !hidden) identifiers << kTrack;
    identifiers << ns::Toolbar::FlexibleSpaceItemIdentifier << kInspectors;
    if (!hidden && !lateEdge) identifiers << ns::Toolbar::FlexibleSpaceItemIdentifier;
    if (lateEdge) identifiers << kFlexHack;
    return identifiers;
}

QList<QUrl> GVWindowController::itemsForSharingServicePickerToolbarItem() const {
    auto document = gvDocument();
    if (!document || document->filePath().isEmpty()) return {};
    return {QUrl::fromLocalFile(document->filePath())};
}

void GVWindowController::toolbarSegmentedInspectorAction(int segment) {
    switch (segment) {
    case 0:
        toolbarShowToolsPaletteContainerView();
        break;
    case 1:
        toolbarShowLayerFiltersAction();
        break;
    case 2:
        toolbarShowShapeProcessorAction();
        break;
    default:
        break;
    }
}

void GVWindowController::toolbarShowToolsPaletteContainerView() {
    if (auto *palette = paletteController()) {
        palette->selectButtonWithCurrentTagAndLoadView(true);
        palette->matchHeaderButtonsToCurrentView();
    }
    showToolInspector();
}

// The filter palette comes from the palette registry; the shape processors come with their own
// palette, until then the switcher only brings the inspector pane forward.
void GVWindowController::toolbarShowLayerFiltersAction() {
    showToolInspector();
    if (auto *palette = paletteController()) {
        auto document = gvDocument();
        palette->showLayerFiltersForLayer(document ? document->currentLayerOrMask() : nullptr);
        palette->matchHeaderButtonsToCurrentView();
    }
}

void GVWindowController::toolbarShowShapeProcessorAction() {
    showToolInspector();
    if (auto *palette = paletteController()) {
        palette->showShapeProcessorForLayer(nullptr);
        palette->matchHeaderButtonsToCurrentView();
    }
}

// Shadows of the toolbar's groups in the newer layouts, and the tracking separator's width: the
// flexible spaces beside it give way, so that the inspector switcher starts over the divider.
void GVWindowController::updateToolbar() {
    auto &c = chrome();
    if (c.toolsListContainerView) {
        QList<QWidget *> shaded{c.shareImageHoldingView};
        if (toolInspectorIsHidden())
            shaded << c.segmentedSwitcherView;
        else if (c.segmentedSwitcherView)
            c.segmentedSwitcherView->setGraphicsEffect(nullptr);
        for (QWidget *group : shaded) {
            if (!group) continue;
            auto *shadow = new QGraphicsDropShadowEffect;
            shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.4 * 0.1));
            shadow->setBlurRadius(5);
            shadow->setOffset(0, 3);
            group->setGraphicsEffect(shadow);
        }
    }
    ns::Toolbar *toolbar = c.windowToolbar;
    ns::ToolbarItem *track = toolbar ? toolbar->itemWithIdentifier(kTrack) : nullptr;
    if (!toolbar || !track || !track->representation() || !splitViewController_) return;
    QSplitter *splitter = splitViewController_->splitView();
    const int index = int(track->tag()) + 1;
    if (index <= 0 || index >= splitter->count()) return;
    // The spaces next to the separator take no room of their own.
    const QList<QAction *> actions = toolbar->actions();
    for (int i = 0; i < actions.size(); ++i) {
        if (toolbar->widgetForAction(actions[i]) != track->representation()) continue;
        for (int j : {i - 1, i + 1})
            if (j >= 0 && j < actions.size())
                if (QWidget *space = toolbar->widgetForAction(actions[j]);
                    space && space->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding &&
                    !qobject_cast<KLColorView *>(space))
                    space->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred), space->setFixedWidth(0);
    }
    QWidget *separatorView = track->representation();
    const QPoint divider = splitter->handle(index)->mapTo(drawWindow_, QPoint(0, 0));
    const QPoint start = separatorView->mapTo(drawWindow_, QPoint(0, 0));
    const int width = std::max(1, divider.x() - start.x());
    if (separatorView->width() != width) separatorView->setFixedWidth(width);
}
