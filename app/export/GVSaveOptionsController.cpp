/*
 * Builds and runs the options view of a save or export panel. Filling the format pop-up picks a
 * starting type; from then on a choice in the pop-up, a call to setSelectedFormatType or an
 * extension typed into the name leads to the same two steps, showing the rows for the type and
 * writing its filters into the panel request. The request is borrowed through panel_, which is set
 * while a panel is in use and dropped when it has run or is hidden. The export flag has to be set
 * before the formats are filled, because it decides which formats are listed and which type starts
 * selected.
 */
#include "export/GVSaveOptionsController.h"

#include "document/GVDocumentActions.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "layers/GVLayer.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSlider>
#include <QUuid>
#include <QVBoxLayout>

namespace {

const QString kNativeType = QStringLiteral("com.kestrelloom.orvia");
const QString kTypePSD = QStringLiteral("com.adobe.photoshop-image");
const QString kTypeSVG = QStringLiteral("public.svg-image");
const QString kTypeFolder = QStringLiteral("public.folder");
const QString kLastTypeKey = QStringLiteral("lastSaveOptionsUTI");

// A row of the stack: an optional label and the control, named for tests and style sheets.
QWidget *makeRow(QVBoxLayout *stack, const QString &name, const QString &label, QWidget *control) {
    auto *row = new QWidget;
    // shownRows() reports these object names, so they are part of its result.
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addStretch();
    if (!label.isEmpty()) layout->addWidget(new QLabel(label, row));
    layout->addWidget(control);
    layout->addStretch();
    stack->addWidget(row);
    return row;
}

bool conforms(const QString &type, const QString &super) {
    return ns::TypeIdentifier::conformsTo(type, super);
}

// "JPEG image (*.jpg *.jpeg *.jpe)": the description and every extension of the type.
QString nameFilterForType(const QString &type) {
    // A plug-in supplies the filter only for a type that is not declared itself; a declared type
    // uses its own description and extensions.
    if (const GVPluginFileType plugin = GVDocumentActionHooks::shared().pluginType(type, true);
        !plugin.type.isEmpty() && !ns::TypeIdentifier::isDeclared(type))
        return plugin.nameFilter();
    QStringList patterns;
    for (const QString &extension : ns::TypeIdentifier::filenameExtensions(type))
        patterns << QStringLiteral("*.") + extension;
    if (patterns.isEmpty()) {
        // With no declared extension the document's export extension is tried, and after that "*",
        // so the filter has at least one pattern.
        const QString extension = GVDocument::exportFileExtensionForType(type);
        patterns << (extension.isEmpty() ? QStringLiteral("*") : QStringLiteral("*.") + extension);
    }
    return QStringLiteral("%1 (%2)").arg(ns::TypeIdentifier::localizedDescription(type), patterns.join(u' '));
}

} // namespace

std::shared_ptr<GVSaveOptionsController>
GVSaveOptionsController::saveOptionsControllerForDocument(GVDocument &document,
                                                          GVDocument::SavePanelRequest &panel) {
    // Shared ownership is required: commitToPanel() takes a weak reference to the controller for
    // the panel's callbacks.
    auto controller = std::make_shared<GVSaveOptionsController>();
    // Held weakly, so the controller does not keep the document alive; each use locks it and copes
    // with null.
    controller->document_ = document.sharedDocument();
    controller->panel_ = &panel;
    return controller;
}

void GVSaveOptionsController::registerAsSaveOptionsControllerFactory() {
    GVDocument::setSaveOptionsControllerFactory(
        [](GVDocument &document,
           GVDocument::SavePanelRequest &panel) -> std::shared_ptr<SaveOptionsController> {
            return saveOptionsControllerForDocument(document, panel);
        });
}

GVSaveOptionsController::GVSaveOptionsController() {
    // Created without a parent, so the destructor deletes it unless something else has done so
    // first.
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("GVSaveOptionsController"));
    auto *stack = new QVBoxLayout(view_);
    stack->setContentsMargins(8, 4, 8, 4);
    stack->setSpacing(0);

    formatPopUpButton_ = new QComboBox;
    formatContainerView_ =
        makeRow(stack, QStringLiteral("format"), KLLocalizedString("Format:"), formatPopUpButton_);
    compressionOptionsPopUpButton_ = new QComboBox;
    compressionOptionsContainerView_ =
        makeRow(stack, QStringLiteral("compression"), KLLocalizedString("Compression:"),
                compressionOptionsPopUpButton_);
    compressionAmountSlider_ = new QSlider(Qt::Horizontal);
    compressionAmountSlider_->setRange(0, 100);
    compressionAmountSlider_->setMinimumWidth(180);
    const auto &defaults = ns::UserDefaults::standardUserDefaults();
    const QString qualityKey = QStringLiteral("jpegCompression");
    // The default is kept as 0 to 1 and the slider runs from 0 to 100, so 0.85 becomes 85. Testing
    // the object first tells a missing value from a stored 0, and the bound keeps odd stored
    // values within the slider.
    const double quality =
        defaults.objectForKey(qualityKey).isValid() ? defaults.doubleForKey(qualityKey) : 0.85;
    compressionAmountSlider_->setValue(qRound(qBound(0.0, quality, 1.0) * 100));
    compressionSliderContainerView_ =
        makeRow(stack, QStringLiteral("quality"), KLLocalizedString("Quality:"), compressionAmountSlider_);
    CMYKCheckbox_ = new QCheckBox(KLLocalizedString("CMYK"));
    CMYKContainerView_ = makeRow(stack, QStringLiteral("CMYK"), QString(), CMYKCheckbox_);
    applyMaskCheckbox_ = new QCheckBox(KLLocalizedString("Apply layer mask"));
    applyMaskCheckbox_->setChecked(true);
    applyMaskContainerView_ = makeRow(stack, QStringLiteral("applyMask"), QString(), applyMaskCheckbox_);
    cropToCanvasCheckbox_ = new QCheckBox(KLLocalizedString("Crop to canvas"));
    cropToCanvasContainerView_ =
        makeRow(stack, QStringLiteral("cropToCanvas"), QString(), cropToCanvasCheckbox_);

    // Rows stay packed at the top when the dialog is taller than they are.
    stack->addStretch();
    // The stack is at least as tall as its format, compression and three check-box rows.
    int minimum = 0;
    // The minimum is taken once, from the size hints, so the view keeps this height when
    // arrangeOptionsUsingType() hides rows.
    for (QWidget *row : {formatContainerView_, compressionOptionsContainerView_, CMYKContainerView_,
                         applyMaskContainerView_, cropToCanvasContainerView_})
        minimum += row->sizeHint().height();
    view_->setMinimumHeight(minimum);
}

// The view pointer is a QPointer: it turns null when a Qt parent has already destroyed the view,
// and the delete then does nothing.
GVSaveOptionsController::~GVSaveOptionsController() {
    // The panel's hiding is observed through a weak reference, so nothing is left to remove there.
    delete view_.data();
}

void GVSaveOptionsController::updateSaveableFileTypesWithOptions(const QVariantMap &options) {
    const bool includePDF = options.value(QStringLiteral("includePDF")).toBool();
    // The key is sampled once per fill; pressing it later does not add the ICNS item.
    const bool optionHeld = KLEventAdditions::optionKeyDownInOrOutOfApp();
    const auto document = document_.lock();
    const auto layer = document ? document->currentLayer() : nullptr;
    // The list can be filled more than once. Without this, each fill would add another connection
    // and one choice would run the action several times.
    QObject::disconnect(formatPopUpButton_, nullptr, this, nullptr);
    formatPopUpButton_->clear();
    auto add = [this](const QString &title, const QString &type) {
        formatPopUpButton_->addItem(title, type);
        return formatPopUpButton_->count() - 1;
    };
    add(QStringLiteral("Orvia"), kNativeType);
    add(QStringLiteral("BMP"), io::kTypeBMP);
    add(QStringLiteral("GIF"), io::kTypeGIF);
    add(QStringLiteral("HEIC"), io::kTypeHEIC);
    add(QStringLiteral("JPEG"), io::kTypeJPEG);
    add(QStringLiteral("JPEG 2000"), io::kTypeJPEG2000);
    add(QStringLiteral("Microsoft Icon"), io::kTypeICO);
    if (isForExport_) {
        if (optionHeld) add(QStringLiteral("Apple ICNS"), io::kTypeICNS);
        // With includePDF there are two items of the PDF type, and findData() returns this first,
        // visible one. Without it, only the item below exists; it stays visible and still carries
        // the modifier.
        if (includePDF) add(QStringLiteral("PDF"), io::kTypePDF);
        const int pdf = add(QStringLiteral("PDF"), io::kTypePDF);
        formatPopUpButton_->setItemData(pdf, int(KLEventAdditions::OptionKeyBit), KeyEquivalentModifierRole);
        if (includePDF) {
            // An alternate of the item before: the same type, so its row stays out of the list.
            formatPopUpButton_->setItemData(pdf, true, AlternateRole);
            if (auto *list = qobject_cast<QListView *>(formatPopUpButton_->view()))
                list->setRowHidden(pdf, true);
        }
    }
    add(QStringLiteral("PNG"), io::kTypePNG);
    if (isForExport_) {
        add(QStringLiteral("PSD"), kTypePSD);
        // SVG is offered only while the current layer is a shape, so the list depends on the layer
        // at the time of the fill.
        if (layer && layer->isShape()) add(QStringLiteral("SVG"), kTypeSVG);
        add(QStringLiteral("TGA"), io::kTypeTGA);
    }
    add(QStringLiteral("TIFF"), io::kTypeTIFF);
    // The types of the loaded plug-ins' writers, after the program's own.
    for (const GVPluginFileType &plugin : GVDocumentActionHooks::shared().pluginTypes(true))
        if (formatPopUpButton_->findData(plugin.type) < 0)
            add(plugin.name.isEmpty() ? plugin.type : plugin.name, plugin.type);
    // The activated signal comes from a user's choice, not from setCurrentIndex(). That is why the
    // code below arranges the rows itself and setSelectedFormatType() calls the action by hand.
    connect(formatPopUpButton_, &QComboBox::activated, this, &GVSaveOptionsController::saveTypeChangedAction);

    QString type = document ? document->fileType() : QString();
    const QString remembered = ns::UserDefaults::standardUserDefaults().stringForKey(kLastTypeKey);
    // An export starts from the last chosen type when there is one; a save starts from the
    // document's own type.
    if (isForExport_ && !remembered.isEmpty()) type = remembered;
    int index = formatPopUpButton_->findData(type);
    // The wanted type may not be in this list, such as a remembered SVG when the layer is no shape
    // and no plug-in writes it. PNG is added for saves and exports alike, so the second lookup
    // finds it.
    if (index < 0) {
        type = io::kTypePNG;
        index = formatPopUpButton_->findData(type);
    }
    formatPopUpButton_->setCurrentIndex(index);
    // Refilled with each format list, so the selection follows the document's present TIFF
    // properties.
    fillCompressionOptions();
    arrangeOptionsUsingType(type);
    updatePanelNameForType(type);
}

void GVSaveOptionsController::fillCompressionOptions() {
    compressionOptionsPopUpButton_->clear();
    // The item data are the compression codes of the TIFF standard; orviaBitmapOptions() passes
    // them on as they are.
    compressionOptionsPopUpButton_->addItem(QStringLiteral("LZW"), 5);
    compressionOptionsPopUpButton_->addItem(QStringLiteral("None"), 1);
    compressionOptionsPopUpButton_->addItem(QStringLiteral("PackBits"), 32773);
    int code = 5;
    const auto document = document_.lock();
    const QVariantMap tiff =
        document ? document->exifPropertiesForSaving().value(io::kPropertyTIFFDictionary).toMap()
                 : QVariantMap();
    const QString key = QStringLiteral("lastTIFFCompressionExportFormat");
    const auto &defaults = ns::UserDefaults::standardUserDefaults();
    // The document's own compression comes before the stored default, and LZW is used when neither
    // exists. A document code wins even if the pop-up does not offer it.
    if (tiff.contains(io::kPropertyTIFFCompression))
        code = tiff.value(io::kPropertyTIFFCompression).toInt();
    else if (defaults.objectForKey(key).isValid())
        code = defaults.integerForKey(key);
    const int index = compressionOptionsPopUpButton_->findData(code);
    // A code that is not offered leaves the first item, LZW, selected.
    if (index >= 0) compressionOptionsPopUpButton_->setCurrentIndex(index);
}

void GVSaveOptionsController::arrangeOptionsUsingType(const QString &type) {
    // All optional rows are hidden first, so nothing from the previous type stays and the code
    // below only has to show rows.
    for (QWidget *row : {compressionOptionsContainerView_, compressionSliderContainerView_,
                         CMYKContainerView_, applyMaskContainerView_, cropToCanvasContainerView_})
        row->hide();
    formatContainerView_->show();
    // Conformance rather than equality lets a subtype of TIFF or JPEG get the same rows as its
    // parent.
    const bool tiff = conforms(type, io::kTypeTIFF);
    const bool jpeg = conforms(type, io::kTypeJPEG);
    if (tiff) compressionOptionsContainerView_->show();
    if (jpeg || conforms(type, io::kTypeHEIC) || conforms(type, io::kTypeJPEG2000))
        compressionSliderContainerView_->show();
    // The CMYK, mask and crop rows belong to exports; a save shows the format row and at most the
    // compression or quality row.
    if (isForExport_) {
        if (jpeg || tiff) CMYKContainerView_->show();
        if (!conforms(type, kTypeSVG)) {
            applyMaskContainerView_->show();
            cropToCanvasContainerView_->show();
        }
    }
}

// Works without a panel too: the request is then left out, but in a save the document is still
// told about the format.
void GVSaveOptionsController::updatePanelNameForType(const QString &type) {
    if (panel_) {
        GVDocument::SavePanelRequest &panel = *panel_;
        QString allowed = type;
        const bool shortExtensions =
            ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("shortExtensions"));
        // Only the exact JPEG and TIFF types are replaced: with the setting on, JPEG becomes
        // "com.kestrelloom.jpg", provided that type is declared.
        if (shortExtensions && (type == io::kTypeJPEG || type == io::kTypeTIFF)) {
            const QString own =
                QStringLiteral("com.kestrelloom.%1")
                    .arg(type == io::kTypeJPEG ? QStringLiteral("jpg") : QStringLiteral("tif"));
            // Without the own type the panel is left as it was.
            allowed = ns::TypeIdentifier::isDeclared(own) ? own : QString();
        }
        if (!allowed.isEmpty()) {
            panel.allowedTypes = {allowed};
            panel.nameFilters = {nameFilterForType(allowed)};
            panel.selectedNameFilter = panel.nameFilters.front();
            const QStringList extensions = ns::TypeIdentifier::filenameExtensions(allowed);
            // The first extension listed for the type becomes the default suffix, with the
            // document's export extension as fallback. An export keeps this suffix, since the
            // block below replaces only the types and filters.
            panel.defaultSuffix =
                extensions.isEmpty() ? GVDocument::exportFileExtensionForType(allowed) : extensions.front();
        }
        if (isForExport_) {
            // An export's name may carry any extension: the panel only insists on a place to write.
            panel.allowedTypes = {kTypeFolder};
            panel.nameFilters.clear();
            panel.selectedNameFilter.clear();
        }
        // Called after the fields are written, so a listener that reads the request sees types,
        // filters and suffix that belong together.
        if (panel.allowedTypesDidChange) panel.allowedTypesDidChange();
    }
    // The document hears of the format through this call only in a save.
    if (isForExport_) return;
    if (const auto document = document_.lock()) document->saveOptionsControllerPanelDidChangeFormat(*this);
}

void GVSaveOptionsController::saveTypeChangedAction(int index) {
    const QString type = formatPopUpButton_->itemData(index).toString();
    arrangeOptionsUsingType(type);
    updatePanelNameForType(type);
    // Reads the current item, not the index passed in, so the pop-up must already stand on that
    // item. Saves store their choice here too, although only an export starts from it.
    ns::UserDefaults::standardUserDefaults().setObject(selectedFormatType(), kLastTypeKey);
}

void GVSaveOptionsController::setSelectedFormatType(const QString &type) {
    const int index = formatPopUpButton_->findData(type);
    // A type that is not listed changes nothing: not the selection, the rows, the panel or the
    // remembered type.
    if (index < 0) return;
    formatPopUpButton_->setCurrentIndex(index);
    saveTypeChangedAction(index);
}

void GVSaveOptionsController::panelNameDidChange(const QString &name) {
    if (isForExport_) return;
    // Only the part after the last dot counts: "a.tar.gz" gives "gz".
    const QString suffix = QFileInfo(name).suffix();
    const QString typed =
        suffix.isEmpty() ? QString() : ns::TypeIdentifier::typeWithFilenameExtension(suffix);
    // An unknown extension, or one that already fits the choice, is left alone. With JPEG chosen,
    // "photo.jpeg" does not run the action again.
    if (typed.isEmpty() || conforms(typed, selectedFormatType())) return;
    for (int i = 0; i < formatPopUpButton_->count(); ++i) {
        const QString type = formatPopUpButton_->itemData(i).toString();
        // The first item in list order to which the typed type conforms is taken, so a subtype can
        // choose its parent's item. If none fits, the choice stays.
        if (!conforms(typed, type)) continue;
        setSelectedFormatType(type);
        return;
    }
}

QString GVSaveOptionsController::selectedFormatType() const {
    return formatPopUpButton_->currentData().toString();
}

QString GVSaveOptionsController::selectedFormatTitle() const {
    return formatPopUpButton_->currentText();
}

bool GVSaveOptionsController::CMYKIsOptionable() const {
    const QString type = selectedFormatType();
    return conforms(type, io::kTypeTIFF) || conforms(type, io::kTypeJPEG);
}

QVariantMap GVSaveOptionsController::orviaBitmapOptions() const {
    // The check boxes keep their state while their rows are hidden. CMYK is therefore tied to the
    // type as well: ticked for JPEG and then switched to PNG, it is passed as false. Quality is
    // passed for every type, with slider position 85 as 0.85.
    QVariantMap options{
        {GVLayerShouldRenderAtCanvasSizeKey, cropToCanvasCheckbox_->isChecked()},
        {QStringLiteral("applyMask"), applyMaskCheckbox_->isChecked()},
        {GVLayerShouldApplyLayerFiltersKey, true},
        {QStringLiteral("CMYK"), CMYKIsOptionable() && CMYKCheckbox_->isChecked()},
        {io::kDestinationLossyCompressionQuality, compressionAmountSlider_->value() / 100.0},
    };
    if (conforms(selectedFormatType(), io::kTypeTIFF))
        options.insert(io::kPropertyTIFFCompression, compressionOptionsPopUpButton_->currentData().toInt());
    return options;
}

void GVSaveOptionsController::commitToPanel(GVDocument::SavePanelRequest &request) {
    // Must come before updatePanelNameForType(), which writes into the request through this
    // pointer.
    panel_ = &request;
    request.accessoryView = view_;
    // The selection is empty until the formats have been filled; PNG stands in so that the panel
    // still gets valid filters.
    updatePanelNameForType(selectedFormatType().isEmpty() ? io::kTypePNG : selectedFormatType());
    // The request may keep these callbacks longer than the controller lives. A weak reference
    // makes late calls do nothing and does not prolong the controller's life.
    const std::weak_ptr<GVSaveOptionsController> weak = weak_from_this();
    // A fresh token marks the panel as observed until panelDidBecomeInvisible() clears it.
    observerCloseToken_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    request.didBecomeInvisible = [weak] {
        if (const auto controller = weak.lock()) controller->panelDidBecomeInvisible();
    };
    request.nameDidChange = [weak](const QString &name) {
        if (const auto controller = weak.lock()) controller->panelNameDidChange(name);
    };
}

void GVSaveOptionsController::panelDidRun(const GVDocument::SavePanelRequest &) {
    // The request belongs to the caller, so the pointer is dropped once the panel has run. The
    // callbacks stay installed in the request.
    panel_ = nullptr;
}

void GVSaveOptionsController::panelDidBecomeInvisible() {
    // The pointer and token are cleared before the document is told, so a document that looks at
    // the controller during the call finds no panel.
    panel_ = nullptr;
    observerCloseToken_.clear();
    if (const auto document = document_.lock()) document->saveOptionsControllerPanelDidBecomeInvisible(*this);
}

QStringList GVSaveOptionsController::shownRows() const {
    QStringList rows;
    // isHidden() tells whether a row was hidden explicitly, so the result is right even before the
    // panel is on screen, when isVisible() would be false for every row.
    for (QWidget *row :
         {formatContainerView_, compressionOptionsContainerView_, compressionSliderContainerView_,
          CMYKContainerView_, applyMaskContainerView_, cropToCanvasContainerView_})
        if (!row->isHidden()) rows << row->objectName();
    return rows;
}
