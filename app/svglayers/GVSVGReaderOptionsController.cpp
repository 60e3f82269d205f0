/*
 * Turns SVG data into a new image document, either through an import window or directly with a
 * scale and resolution from the caller. Both ways parse the data into a tree, store the scale in
 * it, run the layer conversion and finish with one shared step that sets resolution, names, matte
 * and save location. The window can also have the data rendered as a picture, and that document
 * goes through the same last step. The size fields hold pixels, from which the scale is worked out
 * when a button is pressed. A controller with a window stays in the open object list until
 * closeDown, while the direct way uses a windowless one on the stack.
 */
#include "svglayers/GVSVGReaderOptionsController.h"

#include "color/GVColorWell.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVMiscDocument.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/GVUnits.h"
#include "foundation/KLColorArchive.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLMeasurementFormatter.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Dispatch.h"
#include "ns/UserDefaults.h"
#include "svg/GVSVGParser.h"
#include "svg/KLSVGWebKitRender.h"
#include "svglayers/GVSVGLayerConversion.h"
#include "window/KLPaletteNumberTextField.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QUrl>
#include <cmath>
#include <exception>

namespace {

// closeDown writes these two settings and buildWindow reads them back for the next import.
const QString kMatteEnabledKey = QStringLiteral("svgLastMatteEnabled");
const QString kMatteColorKey = QStringLiteral("svgLastMatteColor");
const QString kUnreadable = QStringLiteral("The SVG file could not be read.");

ns::Error optionsError(GVSVGReaderOptionsError code, const QString &description) {
    return ns::Error(GVSVGReaderOptionsControllerErrorDomain, int(code), description);
}

// Rethrowing is the way to get at the text of an exception held in an exception_ptr. An exception
// not derived from std::exception, or one with an empty text, gives the fallback.
QString exceptionReason(const std::exception_ptr &exception, const QString &fallback) {
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &e) {
        if (*e.what()) return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return fallback;
}

void showUnreadableAlert(const QString &reason) {
    GVRunAlertPanel(KLLocalizedString(kUnreadable), reason);
}

// Shows a new image document as the opening of a file does: its window, registered with the document
// controller.
void showNewDocument(const std::shared_ptr<GVDocument> &document) {
    document->makeWindowControllers();
    // Making the window clears the undo; the new image stays changed.
    if (!document->isDocumentEdited()) document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    GVDocumentController::gvshared().addDocument(document);
    // The slot may be empty, in which case the document is only registered with the controller.
    if (const auto &show = GVMiscDocument::services().showDocument) show(document);
}

} // namespace

GVSVGReaderOptionsController::GVSVGReaderOptionsController(GVSVGDocumentRef tree, QByteArray data,
                                                           QString path, bool makeWindow)
    : tree_(std::move(tree)), data_(std::move(data)), path_(std::move(path)) {
    // Without a window the controller just carries the tree, path and resolution through the
    // document-making methods. requestedScale then finds no fields and returns the tree's own
    // finalScale.
    if (makeWindow) buildWindow();
}

GVSVGReaderOptionsController::~GVSVGReaderOptionsController() {
    // The dialog is made without a parent, so nothing else in this class's widget tree deletes it.
    // Its fields and buttons go with it as its children, and deleting null does nothing when no
    // window was built.
    delete window_.data();
}

// ---- The class methods ----

bool GVSVGReaderOptionsController::showSVGOptionsWithData(const QByteArray &data, const QString &path,
                                                          ns::Error *error) {
    GVSVGDocumentRef tree;
    ns::Error parseError;
    try {
        tree = GVSVGParser::parseData(data, &parseError);
    } catch (...) {
        GVLog(QStringLiteral("Exception reading SVG: %1")
                  .arg(exceptionReason(std::current_exception(), QStringLiteral("unknown"))));
        return false;
    }
    if (!tree) {
        // A caller that takes the error reports it (the opening of a file names the file with it);
        // otherwise the alert says it, so that the user hears of it once.
        if (error)
            *error = parseError;
        else
            showUnreadableAlert(parseError.description());
        return false;
    }
    // True tells the caller that the window is up, not that a document exists; that is decided
    // later by the window's buttons. The controller has to outlive this call, so it is made on the
    // heap and entered in the open object list, from which closeDown removes it.
    auto *controller = new GVSVGReaderOptionsController(tree, data, path, true);
    GVAddOpenObject(static_cast<QObject *>(controller));
    controller->window()->show();
    controller->window()->raise();
    controller->window()->activateWindow();
    return true;
}

std::shared_ptr<GVDocument>
GVSVGReaderOptionsController::makeDocumentFromSVGData(const QByteArray &data, const QString &path,
                                                      double scale, double resolution,
                                                      const QColor &background, ns::Error *error) {
    if (error) *error = ns::Error();
    // The finite checks are needed besides the comparisons, because NaN compares false with
    // everything and would pass "scale <= 0". A resolution of exactly 0.5 is refused too.
    if (!ns::isMainThread() || !std::isfinite(scale) || scale <= 0 || !std::isfinite(resolution) ||
        resolution <= 0.5) {
        ns::fail(error,
                 optionsError(GVSVGReaderOptionsError::BadArguments,
                              QStringLiteral("SVG document creation requires the main thread, a positive "
                                             "finite scale, and a finite resolution greater than 0.5 DPI.")));
        return nullptr;
    }
    GVSVGDocumentRef tree;
    try {
        tree = GVSVGParser::parseData(data, error);
    } catch (...) {
        ns::fail(error, optionsError(GVSVGReaderOptionsError::ReadFailed,
                                     exceptionReason(std::current_exception(),
                                                     QStringLiteral("Could not parse SVG data."))));
        return nullptr;
    }
    // The parser was given the caller's error object, so no second error is set here.
    if (!tree) return nullptr;
    // The conversion reads its scale from the tree, so this must be set before the document is
    // built.
    tree->finalScale = float(scale);
    GVSVGReaderOptionsController controller(tree, data, path, false);
    // configureImportedDocument takes the DPI from this member, so it has to be in place before
    // the call below.
    controller.currentResolution_ = resolution;
    return controller.makeDocumentWithBackgroundColor(background, error);
}

// ---- Making the documents ----

std::shared_ptr<GVDocument>
GVSVGReaderOptionsController::makeDocumentWithBackgroundColor(const QColor &background, ns::Error *error) {
    if (error) *error = ns::Error();
    auto document = GVDocumentController::gvshared().makeUntitledDocumentOfType(GVOrviaTypeIdentifier, error);
    if (!document) return nullptr;
    try {
        tree_->svgURL = path_.isEmpty() ? QUrl() : QUrl::fromLocalFile(QFileInfo(path_).absoluteFilePath());
        // The conversion has to run before the configuring step: it sizes the canvas, which the
        // matte layer copies, and adds the layer that the step renames.
        GVSVGLayerConversion(tree_).loadLayersToDocument(*document);
        configureImportedDocument(*document, background);
        // Marked as changed only after the configuring step has cleared the undo actions, so the
        // new document counts as edited although it has nothing to undo.
        document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    } catch (...) {
        // A document that was only partly built is closed rather than returned, and the caller
        // gets the exception's text as a BuildFailed error.
        document->close();
        ns::fail(error, optionsError(GVSVGReaderOptionsError::BuildFailed,
                                     exceptionReason(std::current_exception(),
                                                     QStringLiteral("Could not create SVG document."))));
        return nullptr;
    }
    return document;
}

// Shared by the vector import and the rasterized one; it expects the document to have its final
// canvas and layers already.
void GVSVGReaderOptionsController::configureImportedDocument(GVDocument &document, const QColor &background) {
    document.setDPI(currentResolution_);
    const QString baseName =
        path_.isEmpty() ? KLLocalizedString("Layer") : QFileInfo(path_).completeBaseName();
    // The first layer gets the plain name and later ones a number starting at 1: three layers from
    // "logo.svg" become "logo", "logo 1" and "logo 2".
    long counter = 0;
    for (const auto &layer : document.baseGroup()->allLayers()) {
        layer->setLayerName(counter == 0 ? baseName : QStringLiteral("%1 %2").arg(baseName).arg(counter));
        ++counter;
    }
    // An invalid color means no matte. The background is added after the naming loop, which would
    // otherwise rename it and count it among the imported layers.
    if (background.isValid()) addBackgroundColor(background, document);
    if (!path_.isEmpty()) {
        const QFileInfo info(path_);
        document.setProposedSaveDirectoryURL(QUrl::fromLocalFile(info.absolutePath()));
        document.setProposedSaveFileName(info.completeBaseName());
    }
    // Comes last so that none of the setup above can be undone by the user.
    document.removeAllUndoActions();
}

void GVSVGReaderOptionsController::addBackgroundColor(const QColor &color, GVDocument &document) {
    auto layer = GVBitmapLayer::layerWithSize(document.canvasSize(), document.sharedDocument());
    if (!layer) return;
    layer->fillWithColor(color, false);
    layer->setLayerName(KLLocalizedString("Background"));
    // Index 0 puts the matte ahead of the imported layers in the base group's list.
    document.baseGroup()->addLayer(layer, 0);
}

bool GVSVGReaderOptionsController::makeDocumentFromSVGData() {
    // Worked out anew at each attempt, so a second try after a failure uses the sizes then in the
    // fields.
    tree_->finalScale = float(requestedScale());
    ns::Error error;
    auto document = makeDocumentWithBackgroundColor(chosenMatteColor(), &error);
    if (!document) {
        // The window stays open so that the user can try again or cancel.
        GVLog(error.description());
        showUnreadableAlert(error.description());
        return false;
    }
    showNewDocument(document);
    return true;
}

void GVSVGReaderOptionsController::makeRasterizedDocumentFromSVGData() {
    // The matte and resolution are read now because rasterizeAction closes the window as soon as
    // this method returns, while the picture may arrive later.
    const QColor matte = chosenMatteColor();
    const double resolution = currentResolution_;
    const QString path = path_;
    // A copy of the settings the completion needs: the window may be gone when the picture arrives.
    auto settings = std::make_shared<GVSVGReaderOptionsController>(tree_, QByteArray(), path, false);
    // The copy gets no SVG data, since its only job is the configuring step. The lambda's shared
    // pointer keeps it alive until the renderer lets go of the callback.
    settings->currentResolution_ = resolution;
    KLSVGWebKitRender::renderSVGData(
        data_, requestedScale(), [settings, matte](const cg::ImageRef &image, const ns::Error &error) {
            if (image) {
                auto document = GVDocumentController::gvshared().makeUntitledDocumentWithCGImage(image);
                if (!document) return;
                // The resolution here only sets the document's DPI. The picture's pixel size was
                // already settled by the scale passed to the renderer.
                settings->configureImportedDocument(*document, matte);
                if (const auto &show = GVMiscDocument::services().showDocument) show(document);
                return;
            }
            if (!error.isNull()) showUnreadableAlert(error.description());
        });
}

// ---- The window ----

void GVSVGReaderOptionsController::buildWindow() {
    auto *dialog = new QDialog();
    window_ = dialog;
    dialog->setObjectName(QStringLiteral("GVSVGReaderOptionsController"));
    const QString title = KLLocalizedString("SVG Import");
    dialog->setWindowTitle(
        path_.isEmpty() ? title : QStringLiteral("%1 (%2)").arg(title, QFileInfo(path_).fileName()));
    auto *grid = new QGridLayout(dialog);
    // The three number fields differ only in name, label, row and action. The action is a method
    // name in text form and is sent to this controller, so renaming sizeFieldChanged or
    // resolutionFieldChanged means changing these strings too.
    auto makeField = [&](const QString &name, const QString &label, int row, const QString &action) {
        auto *field = new KLPaletteNumberTextField(dialog);
        field->setObjectName(name);
        field->minFloat = 0;
        field->maxFloat = 1000000;
        field->setKlFormat(QStringLiteral("%5.0f"));
        field->setTarget(this);
        field->setAction(action);
        grid->addWidget(new QLabel(KLLocalizedString(label), dialog), row, 0, Qt::AlignRight);
        grid->addWidget(field, row, 1);
        return field;
    };
    widthField_ = makeField(QStringLiteral("widthField"), QStringLiteral("Width:"), 0,
                            QStringLiteral("sizeFieldChanged:"));
    heightField_ = makeField(QStringLiteral("heightField"), QStringLiteral("Height:"), 1,
                             QStringLiteral("sizeFieldChanged:"));
    resolutionField_ = makeField(QStringLiteral("resolutionField"), QStringLiteral("Resolution:"), 2,
                                 QStringLiteral("resolutionFieldChanged:"));
    resolutionField_->setRightAligned5MarginBackgroundString(QStringLiteral("dpi"));
    pixelCountField_ = new QLabel(dialog);
    pixelCountField_->setObjectName(QStringLiteral("pixelCountField"));
    grid->addWidget(pixelCountField_, 3, 0, 1, 2);

    auto *matteRow = new QHBoxLayout();
    matteCheckbox_ = new QCheckBox(KLLocalizedString("Matte:"), dialog);
    matteCheckbox_->setObjectName(QStringLiteral("matteCheckbox"));
    matteColorWell_ = new GVColorWell(dialog);
    matteColorWell_->setObjectName(QStringLiteral("matteColorWell"));
    matteColorWell_->setFixedSize(44, 22);
    matteRow->addWidget(matteCheckbox_);
    matteRow->addWidget(matteColorWell_);
    matteRow->addStretch();
    grid->addLayout(matteRow, 4, 0, 1, 2);
    // Passing the controller as the context object ends the connection when the controller is
    // destroyed, so the lambda can't run on a dead one.
    connect(matteCheckbox_, &QCheckBox::toggled, this, [this] { matteCheckboxAction(matteCheckbox_); });

    auto *buttons = new QHBoxLayout();
    cancelButton_ = new QPushButton(KLLocalizedString("Cancel"), dialog);
    rasterizeButton_ = new QPushButton(KLLocalizedString("Rasterize"), dialog);
    importButton_ = new QPushButton(KLLocalizedString("Import"), dialog);
    importButton_->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(rasterizeButton_);
    buttons->addWidget(importButton_);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelOperation(); });
    connect(rasterizeButton_, &QPushButton::clicked, this, [this] { rasterizeAction(); });
    connect(importButton_, &QPushButton::clicked, this, [this] { okAction(); });
    // Escape and the close button cancel.
    connect(dialog, &QDialog::rejected, this, [this] {
        // closeDown sets closed_ first, so a rejection that arrives after an import or a cancel is
        // ignored.
        if (!closed_) cancelOperation();
    });

    // The size fields show their pixels in the front document's unit at the window's resolution: each
    // has its own field formatter, both over the window's one measurement formatter.
    currentResolution_ = 72;
    // A copy of the program-wide formatter, because the window changes its DPI and unit as the
    // user works and those changes must not reach other windows.
    measurementFormatter_ =
        std::make_shared<KLMeasurementFormatter>(*KLMeasurementFormatter::currentMeasurementFormatter());
    measurementFormatter_->setDpi(currentResolution_);
    auto sizeFormatter = std::make_shared<KLMeasurementFieldFormatter>();
    sizeFormatter->usesFractionalPixels = true;
    sizeFormatter->setMeasurementFormatter(measurementFormatter_);
    for (KLPaletteNumberTextField *field : {widthField_, heightField_}) {
        // The copied field formatter is pointed at the window's measurement formatter explicitly,
        // so that one setDpi or unit change reaches both fields.
        auto own = sizeFormatter->copy();
        own->setMeasurementFormatter(measurementFormatter_);
        own->showsMarkInText = true;
        field->setFormatter(own);
    }
    auto &center = ns::NotificationCenter::defaultCenter();
    // The guarded pointer turns null when the controller is destroyed, so a late notification does
    // nothing.
    QPointer<GVSVGReaderOptionsController> self(this);
    observers_.emplace_back(center, center.addObserverForName(GVCanvasBorderRulerUnitsDidChangeNotification,
                                                              nullptr, [self](const ns::Notification &) {
                                                                  if (self) self->measurementsDidChange();
                                                              }));

    // The fields start at the drawing's own size with the fraction cut off, so a width of 100.7
    // starts as 100. The formatter is already set at this point, so the pixels show in the right
    // unit at once.
    setFieldValue(widthField_, std::trunc(tree_->width));
    setFieldValue(heightField_, std::trunc(tree_->height));
    setFieldValue(resolutionField_, 72);
    const ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    matteCheckbox_->setChecked(defaults.boolForKey(kMatteEnabledKey));
    cg::Color matte;
    const QByteArray archived = defaults.dataForKey(kMatteColorKey);
    // Stored data is decoded only if it is recognized as a color archive. Anything else leaves the
    // color invalid, and the well then starts out white.
    if (!archived.isEmpty() && KLIsColorArchive(archived)) matte = gvColorFromArchivedData(archived, nullptr);
    matteColorWell_->setColor(matte.isValid() ? matte.toQColor() : QColor(Qt::white));
    // Set by hand because toggled is emitted only when the box changes: a stored "off" leaves the
    // new box as it was and would leave the well enabled.
    matteColorWell_->setEnabled(matteCheckbox_->isChecked());
    updateMPField();
}

void GVSVGReaderOptionsController::setFieldValue(KLPaletteNumberTextField *field, double value) {
    if (field) field->setDoubleValue(value);
}

QColor GVSVGReaderOptionsController::chosenMatteColor() const {
    // The invalid color stands for "no matte" and is what configureImportedDocument tests for. The
    // well may hold a color while the box is off, so the box decides.
    if (!matteCheckbox_ || !matteCheckbox_->isChecked() || !matteColorWell_) return QColor();
    return matteColorWell_->color();
}

void GVSVGReaderOptionsController::updateMPField() {
    if (!pixelCountField_) return;
    const long long width = std::llround(widthField_->doubleValue());
    const long long height = std::llround(heightField_->doubleValue());
    QLocale locale;
    // Clearing the omit flag makes the total come out with the locale's digit grouping: 800 × 600
    // reads "480,000 pixels" in an English locale.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    pixelCountField_->setText(
        QStringLiteral("%1 × %2 px, %3 pixels").arg(width).arg(height).arg(locale.toString(width * height)));
}

void GVSVGReaderOptionsController::sizeFieldChanged(QObject *sender) {
    // Both sides are divisors below, so a tree without a positive size leaves the two fields
    // independent.
    if (tree_->width <= 0 || tree_->height <= 0) return;
    // The other side follows the tree's proportions rather than the old field values, so repeated
    // edits don't pile up rounding errors. For a 300 × 200 drawing, a width of 100 gives 66.67,
    // rounded to a height of 67.
    if (sender == widthField_)
        setFieldValue(heightField_, std::round(widthField_->doubleValue() * tree_->height / tree_->width));
    else if (sender == heightField_)
        setFieldValue(widthField_, std::round(heightField_->doubleValue() * tree_->width / tree_->height));
    updateMPField();
}

void GVSVGReaderOptionsController::resolutionFieldChanged(QObject *) {
    bool ok = false;
    // The text is read with the C locale, so the decimal sign is a point whatever the user's
    // locale.
    const double value = QLocale::c().toDouble(resolutionField_->text().trimmed(), &ok);
    if (!ok || !std::isfinite(value) || value <= 0) {
        // A refused entry puts the last valid resolution back and leaves the sizes alone. Zero
        // must not get through, as the next change divides by currentResolution_.
        setFieldValue(resolutionField_, currentResolution_);
        QApplication::beep();
        return;
    }
    // The printed size stays, the pixels follow; whole pixels when the fields count pixels.
    const double factor = value / currentResolution_;
    const quint64 unit = measurementFormatter_ ? measurementFormatter_->measurementFormat()
                                               : quint64(KLMeasurementFormatter::Pixels);
    const bool whole = unit == KLMeasurementFormatter::Pixels || unit == KLMeasurementFormatter::PlainNumber;
    double width = widthField_->doubleValue() * factor, height = heightField_->doubleValue() * factor;
    // Going from 72 to 100 dpi, 301 pixels become 418.06 and are rounded to 418. In units such as
    // inches the fraction is kept, so that the printed size shown doesn't drift.
    if (whole) {
        width = std::round(width);
        height = std::round(height);
    }
    // The factor above needs the old resolution, so the member changes only after it. The
    // formatter gets the new DPI before the sizes are set, so that the fields' text is made with
    // it.
    currentResolution_ = value;
    if (measurementFormatter_) measurementFormatter_->setDpi(value);
    setFieldValue(widthField_, width);
    setFieldValue(heightField_, height);
    updateMPField();
}

void GVSVGReaderOptionsController::measurementsDidChange() {
    if (!measurementFormatter_ || !widthField_ || !heightField_) return;
    // The pixel values are read before the unit changes and set again afterwards, which makes the
    // fields write the same sizes in the new unit. The order matters, since reading after the
    // change could take the old text as a number in the new unit.
    const double width = widthField_->doubleValue(), height = heightField_->doubleValue();
    measurementFormatter_->setMeasurementFormat(
        KLMeasurementFormatter::currentMeasurementFormatter()->measurementFormat());
    setFieldValue(widthField_, width);
    setFieldValue(heightField_, height);
    updateMPField();
}

void GVSVGReaderOptionsController::matteCheckboxAction(QObject *) {
    if (matteColorWell_ && matteCheckbox_) matteColorWell_->setEnabled(matteCheckbox_->isChecked());
}

double GVSVGReaderOptionsController::requestedScale() const {
    const double w = tree_->width, h = tree_->height;
    if (!widthField_ || !heightField_) return tree_->finalScale;
    // The longer side gives the scale because whole-pixel rounding distorts it less. For a 300 × 7
    // drawing set to a width of 450, the height becomes 10.5, rounded to 11: the width gives the
    // intended 1.5, the height would give 1.57. A drawing with no positive side falls through to
    // 1.
    if (w > 0 && w >= h) return widthField_->doubleValue() / w;
    if (h > 0) return heightField_->doubleValue() / h;
    return 1;
}

void GVSVGReaderOptionsController::okAction(QObject *) {
    const auto pixels = std::uint64_t(widthField_->doubleValue() * heightField_->doubleValue());
    // The size is checked before any work starts, and a "no" leaves the window open with its
    // values.
    if (!GVShouldContinueWithMakingImageWithPixelCount(pixels)) return;
    // Closes only on success, so a failed import keeps the window and its settings for another
    // try.
    if (makeDocumentFromSVGData()) closeDown();
}

void GVSVGReaderOptionsController::rasterizeAction(QObject *) {
    const auto pixels = std::uint64_t(widthField_->doubleValue() * heightField_->doubleValue());
    if (!GVShouldContinueWithMakingImageWithPixelCount(pixels)) return;
    makeRasterizedDocumentFromSVGData();
    // Unlike the import, this doesn't wait for the outcome: the renderer reports through its
    // callback, and an error then appears as an alert without this window.
    closeDown();
}

void GVSVGReaderOptionsController::cancelOperation(QObject *) {
    closeDown();
}

void GVSVGReaderOptionsController::closeDown() {
    // Several ways lead here, among them the buttons, Escape and the dialog's close button, so a
    // second call must not save or unregister again.
    if (closed_) return;
    closed_ = true;
    if (window_) window_->hide();
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // The matte settings are saved on cancel as well as on import. The color is kept even while
    // the box is off, so it is there when the matte is switched on again.
    if (matteCheckbox_) defaults.setBool(matteCheckbox_->isChecked(), kMatteEnabledKey);
    if (matteColorWell_ && matteColorWell_->color().isValid())
        defaults.setObject(
            gvArchiveDataShouldIncludeColorSpace(cg::Color::fromQColor(matteColorWell_->color()), false),
            kMatteColorKey);
    // Goes through the QObject base just as showSVGOptionsWithData did when adding, so both calls
    // use the same address. It stays the last statement, since nothing may touch the controller
    // once the list has let go of it.
    GVRemoveOpenObject(static_cast<const void *>(static_cast<QObject *>(this)));
}
