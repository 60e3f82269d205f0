/*
 * Builds the data merge palette's widgets in code, wires them to the accessory and keeps them in
 * step with the rows of the merge. A new accessory first makes its view, then fills it from a
 * controller that already has data, and finally starts listening for page changes. From then on
 * clicks and drops go to the document or its controller, and the refresh methods read the result
 * back. No row number or count is stored here, so a refresh cannot show a stale copy of its own.
 * Callbacks hold the accessory weakly, because the view can outlive it for a moment.
 */
#include "dialogs/GVDataMergeAccessory.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasToolOperations.h"
#include "dialogs/GVDataMergeController.h"
#include "dialogs/GVDataMergePathControl.h"
#include "document/GVDocument.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSMenuAdditions.h"
#include "ns/Responder.h"
#include "shell/GVAppDelegate.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

std::shared_ptr<GVDataMergeAccessory>
GVDataMergeAccessory::initWithLayer(const std::shared_ptr<GVLayer> &layer, GVCanvas *canvas) {
    // The constructor is private, so `make_shared` cannot be used. The shared pointer must exist
    // before `loadPaletteView` and `awakeFromNib` run, since both call `shared_from_this`.
    std::shared_ptr<GVDataMergeAccessory> accessory(new GVDataMergeAccessory);
    accessory->GVCanvasAccessoryBase::initWithLayer(layer, canvas);
    // The palette changes nothing by being shown: no undo step, no layer preview.
    accessory->setUsesUndo(false);
    accessory->setProvidesLayerPreview(false);
    // The widgets have to exist before `awakeFromNib`, which clears the labels and sets up the
    // path control without testing them for null.
    accessory->loadPaletteView();
    accessory->awakeFromNib();
    return accessory;
}

GVDataMergeAccessory::~GVDataMergeAccessory() {
    // Observers go first, so no page notification can reach an accessory that is being torn down.
    // The view is deleted later rather than at once, because the last reference may be dropped
    // while one of its own widgets is still handling a click. `paletteView_` is a `QPointer`, so
    // it is null if the view has already been deleted elsewhere.
    observers_.clear();
    if (paletteView_) paletteView_->deleteLater();
}

void GVDataMergeAccessory::registerWithCanvas() {
    // The maker takes the canvas first and the layer second, the reverse of `initWithLayer`.
    GVCanvasToolOperations::dataMergeAccessoryMaker() =
        [](GVCanvas *canvas, const std::shared_ptr<GVLayer> &layer) -> std::shared_ptr<GVCanvasAccessory> {
        return GVDataMergeAccessory::initWithLayer(layer, canvas);
    };
}

// Creates the widgets as children of one parentless view, so deleting that view in the destructor
// removes them all. The `QPointer` members then become null by themselves.
void GVDataMergeAccessory::loadPaletteView() {
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("dataMergePalette"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto *title = new QLabel(KLLocalizedString("CSV File:"), view);
    layout->addWidget(title);
    pathControl_ = new GVDataMergePathControl(view);
    layout->addWidget(pathControl_);
    columnNamesLabel_ = new QLabel(view);
    columnNamesLabel_->setObjectName(QStringLiteral("dataMergeColumnNames"));
    columnNamesLabel_->setWordWrap(true);
    layout->addWidget(columnNamesLabel_);

    auto *paging = new QHBoxLayout;
    paging->setSpacing(2);
    // Makes a paging button that never takes the keyboard focus, so a click on it leaves the focus
    // where it was.
    auto button = [view](const QString &text, const QString &name, const QString &tip) {
        auto *b = new QPushButton(text, view);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    startButton_ =
        button(QStringLiteral("|◀"), QStringLiteral("dataMergeStart"), KLLocalizedString("First Row"));
    previousButton_ =
        button(QStringLiteral("◀"), QStringLiteral("dataMergePrevious"), KLLocalizedString("Previous Row"));
    nextButton_ = button(QStringLiteral("▶"), QStringLiteral("dataMergeNext"), KLLocalizedString("Next Row"));
    endButton_ = button(QStringLiteral("▶|"), QStringLiteral("dataMergeEnd"), KLLocalizedString("Last Row"));
    for (QPushButton *b :
         {startButton_.data(), previousButton_.data(), nextButton_.data(), endButton_.data()}) {
        b->setFixedWidth(34);
        paging->addWidget(b);
    }
    paging->addStretch();
    layout->addLayout(paging);
    infoLabel_ = new QLabel(view);
    infoLabel_->setObjectName(QStringLiteral("dataMergeInfo"));
    layout->addWidget(infoLabel_);

    auto *bottom = new QHBoxLayout;
    auto *help = new QPushButton(QStringLiteral("?"), view);
    help->setObjectName(QStringLiteral("dataMergeHelp"));
    help->setFixedWidth(28);
    help->setToolTip(KLLocalizedString("Data Merge Help"));
    exportButton_ = new QPushButton(KLLocalizedString("Export…"), view);
    exportButton_->setObjectName(QStringLiteral("dataMergeExport"));
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(exportButton_);
    layout->addLayout(bottom);
    layout->addStretch();
    paletteView_ = view;

    // A strong capture would form a knot: the connections would keep the accessory alive as long
    // as the view, while the view is deleted in the accessory's destructor. The weak pointer has
    // the base type that `shared_from_this` gives, hence the cast back.
    std::weak_ptr<GVCanvasAccessory> weak = shared_from_this();
    auto self = [weak] { return std::static_pointer_cast<GVDataMergeAccessory>(weak.lock()); };
    auto on = [view, self](QPushButton *b, void (GVDataMergeAccessory::*action)()) {
        // With `view` as the context object the connection ends together with the view. The locked
        // pointer `a` keeps the accessory alive until the action returns, even if the action drops
        // the last other reference.
        QObject::connect(b, &QPushButton::clicked, view, [self, action] {
            if (auto a = self()) ((*a).*action)();
        });
    };
    on(startButton_, &GVDataMergeAccessory::firstCSVRow);
    on(previousButton_, &GVDataMergeAccessory::previousCSVRow);
    on(nextButton_, &GVDataMergeAccessory::nextCSVRow);
    on(endButton_, &GVDataMergeAccessory::endCSVRow);
    on(exportButton_, &GVDataMergeAccessory::dataMergeExportAction);
    on(help, &GVDataMergeAccessory::openCVSHelp);
    pathControl_->action = [self] {
        if (auto a = self()) a->pathControlAction();
    };
    pathControl_->acceptDrop = [self](const QMimeData &data) {
        auto a = self();
        return a && a->pathControlAcceptDrop(data);
    };
}

void GVDataMergeAccessory::awakeFromNib() {
    KLLocalizeObject(paletteView_);
    infoLabel_->clear();
    columnNamesLabel_->clear();
    // The file chooser starts in the document's folder. A document that was never saved has no
    // path, and the control keeps its own default.
    if (auto doc = document(); doc && !doc->filePath().isEmpty())
        pathControl_->setStartFolder(QFileInfo(doc->filePath()).absolutePath());
    // A controller that already has a file is shown at once. `loadDataMergeData` reads the file
    // only if no reader exists yet, so opening the palette again does not throw the user back to
    // the first row.
    if (auto controller = dataMergeController(); controller && controller->hasMergableData()) {
        pathControl_->setURL(controller->resolvedDataMergeURL());
        controller->loadDataMergeData();
    }
    std::weak_ptr<GVCanvasAccessory> weak = shared_from_this();
    auto &center = ns::NotificationCenter::defaultCenter();
    // The callback ignores the notification's contents and asks the current controller for its
    // state. It also runs during an export, which previews its rows through the same method.
    observers_.emplace_back(
        center,
        center.addObserver(this, GVDataMergeControllerDidPageNotification, nullptr,
                           [weak](const ns::Notification &) {
                               if (auto a = std::static_pointer_cast<GVDataMergeAccessory>(weak.lock()))
                                   a->updateFrameButtonAvailablity();
                           }));
    // Loading above may have posted its page notification before the observer was in place, so the
    // buttons are set once by hand.
    updateFrameButtonAvailablity();
}

// The document hands out the controller by its interface. The result is null without a document,
// without a controller or with one of another class, and the callers test for that.
std::shared_ptr<GVDataMergeController> GVDataMergeAccessory::dataMergeController() const {
    auto doc = document();
    return doc ? std::dynamic_pointer_cast<GVDataMergeController>(doc->dataMergeController()) : nullptr;
}

QString GVDataMergeAccessory::localizedName() const {
    return KLLocalizedString("Data Merge");
}

bool GVDataMergeAccessory::keyDown(const GVEventPtr &event, GVCanvas *) {
    if (!event) return false;
    const QString characters = event->charactersIgnoringModifiers();
    // Either test is enough. The check for an empty string comes first because `at(0)` needs at
    // least one character, and some keys produce none.
    if ((!characters.isEmpty() && characters.at(0).unicode() == 27) || event->keyCode() == 53) {
        cancelOperationWithSender(nullptr);
        return true;
    }
    return false;
}

void GVDataMergeAccessory::pathControlAction() {
    if (!pathControl_) return;
    // The file is stored before the controller is asked for, since a document without a controller
    // gets one in this call. If the URL is refused, `updateUI` puts the control back to the file
    // the controller still refers to.
    setDocumentCSVURL(pathControl_->URL());
    if (auto controller = dataMergeController()) controller->reloadAndPreviewDataMerge();
    updateUI();
}

bool GVDataMergeAccessory::pathControlAcceptDrop(const QMimeData &data) {
    if (!data.hasUrls()) return false;
    for (const QUrl &url : data.urls()) {
        // Web addresses and other remote URLs are passed over, so a mixed drop of a link and a
        // file takes the file. Later files in the same drop are ignored.
        if (!url.isLocalFile()) continue;
        setDocumentCSVURL(url);
        if (auto controller = dataMergeController()) controller->reloadAndPreviewDataMerge();
        updateUI();
        return true;
    }
    return false;
}

void GVDataMergeAccessory::setDocumentCSVURL(const QUrl &url) {
    auto doc = document();
    if (!doc) return;
    // The document's path lets the reference be stored relative to its folder. An empty result
    // leaves the document's present controller and file untouched.
    const QByteArray data = GVDataMergeController::bookmarkDataForURL(url, doc->filePath());
    if (data.isEmpty()) {
        GVLog(QStringLiteral("Could not make bookmark from URL: %1").arg(url.toString()));
        GVLog(QStringLiteral("The location is not a local file"));
        return;
    }
    doc->makeMergeControllerWithURLData(data);
}

void GVDataMergeAccessory::updateUI() {
    auto controller = dataMergeController();
    if (pathControl_ && controller) pathControl_->setURL(controller->resolvedDataMergeURL());
    updateFrameButtonAvailablity();
    updateColumnNamesLabel();
}

void GVDataMergeAccessory::updateColumnNamesLabel() {
    auto controller = dataMergeController();
    const auto header = controller ? controller->headers() : std::nullopt;
    if (!header || header->isEmpty() || !columnNamesLabel_) return;
    columnNamesLabel_->setText(
        QStringLiteral("%1%2").arg(KLLocalizedString("Columns: "), header->join(QStringLiteral(", "))));
}

void GVDataMergeAccessory::updateFrameButtonAvailablity() {
    auto controller = dataMergeController();
    // The count is made signed, so that `n - 1` is -1 for no rows instead of wrapping round to a
    // huge number.
    const qint64 n = controller ? qint64(controller->countOfRows()) : 0;
    const qint64 c = controller ? controller->currentRowIndex() : 0;
    // The buttons and labels belong to the same view and vanish with it, so this one test stands
    // for them all.
    if (!nextButton_) return;
    // The index counts from 0 and the label from 1. With 5 rows and index 4, `4 < 4` is false, so
    // next and last are off, previous and first are on, and the label shows row 5 of 5.
    nextButton_->setEnabled(n > 0 && c < n - 1);
    endButton_->setEnabled(n > 0 && c < n - 1);
    previousButton_->setEnabled(n > 0 && c > 0);
    startButton_->setEnabled(n > 0 && c > 0);
    exportButton_->setEnabled(n > 0);
    if (n > 0) infoLabel_->setText(KLLocalizedString("%1 of %2 rows").arg(c + 1).arg(n));
}

void GVDataMergeAccessory::nextCSVRow() {
    // A successful page change already refreshes the buttons through the notification. The call
    // below also covers the case where the controller is missing or has no row to show.
    if (auto controller = dataMergeController()) controller->pageNext();
    updateFrameButtonAvailablity();
}

void GVDataMergeAccessory::previousCSVRow() {
    if (auto controller = dataMergeController()) controller->pagePrevious();
    updateFrameButtonAvailablity();
}

void GVDataMergeAccessory::endCSVRow() {
    if (auto controller = dataMergeController()) controller->pageEnd();
    updateFrameButtonAvailablity();
}

void GVDataMergeAccessory::firstCSVRow() {
    if (auto controller = dataMergeController()) controller->pageStart();
    updateFrameButtonAvailablity();
}

void GVDataMergeAccessory::dataMergeExportAction() {
    if (auto doc = document()) doc->dataMergeExportAction();
}

void GVDataMergeAccessory::openCVSHelp() {
    // The cast gives null when the application delegate is of another class, and the click then
    // does nothing.
    if (auto *delegate = qobject_cast<GVAppDelegate *>(ns::applicationDelegate()))
        delegate->openHelpFor(QStringLiteral("data_merge"));
}
