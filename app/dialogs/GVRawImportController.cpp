/*
 * Lets the user develop a camera raw file and opens the result as a new document. One decoding
 * filter holds the adjustments; edits in the controls are written to it, the controls are
 * refreshed from it, and updateImage renders a preview about as fine as the screen can show. Size,
 * depth, profile and adjustments also travel together as a property list, used for reset, presets
 * and the previous import. Opening develops again at full quality, reduces to the target size and
 * converts to the chosen profile. The refreshing_ flag keeps values written by code from coming
 * back as edits, and closed_ marks the end of the window's work.
 */
#include "dialogs/GVRawImportController.h"

#include "cg/ColorSpace.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "dialogs/GVDialogSupport.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVImageHelpers.h"
#include "document/GVWindowControllerInterface.h"
#include "filters/GVHistogramView.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLAlert.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSMenuAdditions.h"
#include "layers/GVLayer.h"
#include "ns/Button.h"
#include "ns/Control.h"
#include "ns/Formatter.h"
#include "ns/Menu.h"
#include "ns/Responder.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"

#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The longer side of the preview on screen, in pixels.
constexpr int kPreviewSide = 480;
// The smallest side the size fields accept.
constexpr int kMinimumSide = 5;

} // namespace

// The filter must not be null, as its size is read at once. That read goes through the member
// because the argument has been moved from, so filter_ has to be declared before targetSize_ in
// the class: members are initialised in the order of their declaration.
GVRawImportController::GVRawImportController(std::shared_ptr<ci::CIRAWFilter> filter)
    : filter_(std::move(filter)), targetSize_(filter_->nativeSize()) {}

GVRawImportController::~GVRawImportController() = default;

GVRawImportController *GVRawImportController::showRawImportControllerForFileAtURL(const QString &path) {
    // The file is tried out before a window exists, so an unreadable one costs the user an alert
    // and the caller gets null. Three things count as unreadable: no filter, an empty native size
    // and a failed trial render.
    ns::Error error;
    auto filter = ci::CIRAWFilter::filterWithImageURL(path, &error);
    // The native sides are divisors in the size and scale arithmetic later on, so an empty size
    // must not get past this point.
    if (filter && filter->nativeSize().isEmpty()) filter.reset();
    if (filter) {
        // A file the decoder recognises but cannot develop counts as unreadable too.
        filter->setDraftModeEnabled(!ns::UserDefaults::standardUserDefaults().boolForKey("disallowRAWDraft"));
        // A tenth of the scale keeps the trial render small; its pixels are thrown away and just
        // its success matters.
        filter->setScaleFactor(0.1);
        if (!filter->outputImageInSRGB(8, &error)) filter.reset();
        // Back to full scale, because updateImage and openDocument put back whatever scale they
        // find when they start.
        if (filter) filter->setScaleFactor(1);
    }
    if (!filter) {
        KLAlert alert;
        alert.setMessageText(
            KLLocalizedString("The file “%1” could not be opened.").arg(QFileInfo(path).fileName()));
        alert.setInformativeText(KLLocalizedString("Orvia currently does not support this raw file format."));
        alert.addButtonWithTitle(KLLocalizedString("OK"));
        alert.runModal();
        return nullptr;
    }
    auto *controller = new GVRawImportController(std::move(filter));
    QWidget *window = controller->window();
    // The window takes its final size first, since centring it below uses its width and height.
    window->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window->move(available.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    // The preview fits the window, then is developed at that zoom.
    controller->zoomToFit();
    // Rendered at once, without waiting for the resize timer's 0.1 s.
    controller->updateImage();
    window->raise();
    window->activateWindow();
    // The first adjustment's field takes the keys, its value selected for typing over.
    if (ns::TextField *first = controller->exposureField()) {
        first->setFocus();
        first->selectAll();
    }
    // Paired with GVRemoveOpenObject in closeDown.
    GVAddOpenObject(static_cast<QObject *>(controller));
    return controller;
}

// Builds the widgets and their connections. The adjustments get their ranges here through addRow,
// but their values, the size, the depths and the profiles are filled in by awakeFromNib. The
// preview has to be created before the first row, because addRow finds the window through it.
QWidget *GVRawImportController::loadWindow() {
    auto *window = new GVSheetWindow(QStringLiteral("GVRawImportController"));
    window->onCancel = [this] { cancel(); };

    // The preview: a zoomable canvas of the target size, which may scroll past the picture's edges,
    // with its zoom controls (the slider's −1 … 1 stands for the scale through the canvas's slider
    // transformer; a double click on it goes back to 100 %) and the help button below.
    previewScrollView_ = new KLScrollView(window);
    previewScrollView_->setObjectName(QStringLiteral("previewScrollView"));
    // At least 480 × 320; the expanding policy and the stretch given to the preview's column hand
    // it the spare room when the window grows.
    previewScrollView_->setMinimumSize(kPreviewSide, kPreviewSide * 2 / 3);
    previewScrollView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    previewView_ = new KLCICanvas(previewScrollView_);
    previewView_->setObjectName(QStringLiteral("previewView"));
    previewView_->setDelegate(this);
    previewView_->setHasOverscroll(true);
    zoomOutButton_ = new ns::Button(window);
    zoomOutButton_->setObjectName(QStringLiteral("zoomOutButton"));
    zoomOutButton_->setTitle(QStringLiteral("−"));
    zoomOutButton_->setToolTip(tr("Zoom Out"));
    // The zoom controls and the help button take no focus, so clicking one does not end the
    // editing of a field, which would commit its text and might render again.
    zoomOutButton_->setFocusPolicy(Qt::NoFocus);
    zoomSlider_ = new GVDoubleActionSlider(window);
    zoomSlider_->setObjectName(QStringLiteral("zoomSlider"));
    zoomSlider_->setOrientation(Qt::Horizontal);
    zoomSlider_->setFixedWidth(140);
    zoomSlider_->setFocusPolicy(Qt::NoFocus);
    zoomInButton_ = new ns::Button(window);
    zoomInButton_->setObjectName(QStringLiteral("zoomInButton"));
    zoomInButton_->setTitle(QStringLiteral("+"));
    zoomInButton_->setToolTip(tr("Zoom In"));
    zoomInButton_->setFocusPolicy(Qt::NoFocus);
    zoomLabel_ = new QLabel(window);
    zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));
    zoomLabel_->setMinimumWidth(44);
    previewView_->connectToZoomSlider(zoomSlider_, zoomLabel_, zoomOutButton_, zoomInButton_);
    zoomSlider_->setTarget(this);
    zoomSlider_->setDoubleClickAction(QStringLiteral("scaleToActualSize:"));
    helpButton_ = new QPushButton(QStringLiteral("?"), window);
    helpButton_->setObjectName(QStringLiteral("helpButton"));
    helpButton_->setFixedWidth(28);
    helpButton_->setToolTip(tr("About camera RAW files"));
    helpButton_->setFocusPolicy(Qt::NoFocus);
    connect(helpButton_, &QPushButton::clicked, this, [this] { openRAWHelp(helpButton_); });
    auto *zoomRow = new QHBoxLayout;
    zoomRow->addWidget(zoomOutButton_);
    zoomRow->addWidget(zoomSlider_);
    zoomRow->addWidget(zoomInButton_);
    zoomRow->addWidget(zoomLabel_);
    zoomRow->addStretch();
    zoomRow->addWidget(helpButton_);
    auto *previewColumn = new QVBoxLayout;
    previewColumn->addWidget(previewScrollView_, 1);
    previewColumn->addLayout(zoomRow);
    // Resizing the window, or zooming, renders the preview again 0.1 s after the last change.
    resizeTimer_ = new QTimer(this);
    resizeTimer_->setSingleShot(true);
    resizeTimer_->setInterval(100);
    connect(resizeTimer_, &QTimer::timeout, this, [this] { previewGeometryChanged(); });
    // Resizes of the scroll view arrive in eventFilter, which starts the same timer as a change of
    // scale does. One pause after either kind of change thus leads to one pass through
    // previewGeometryChanged.
    previewScrollView_->installEventFilter(this);
    connect(previewView_, &KLCICanvas::scaleChanged, this, [this] {
        if (resizeTimer_) resizeTimer_->start();
    });
    cameraLabel_ = new QLabel(window);
    cameraLabel_->setObjectName(QStringLiteral("cameraLabel"));
    histogramView_ = new GVHistogramView(window);
    histogramView_->setObjectName(QStringLiteral("histogramView"));
    histogramView_->setMinimumHeight(70);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    int row = 0;
    // One row per adjustment, in the order of binding.
    addRow(grid, row, tr("Exposure:"), QStringLiteral("exposure"), ci::kCIInputEVKey, true);
    addRow(grid, row, tr("Shadow Bias:"), QStringLiteral("shadowBias"), ci::kCIInputBiasKey, true);
    addRow(grid, row, tr("Boost:"), QStringLiteral("boostAmount"), ci::kCIInputBoostKey, true);
    addRow(grid, row, tr("Boost Shadow:"), QStringLiteral("boostShadowAmount"),
           ci::kCIInputBoostShadowAmountKey, true);
    addRow(grid, row, tr("Luminance Noise:"), QStringLiteral("luminanceNoiseReductionAmount"),
           ci::kCIInputLuminanceNoiseReductionAmountKey, true);
    addRow(grid, row, tr("Color Noise:"), QStringLiteral("colorNoiseReductionAmount"),
           ci::kCIInputColorNoiseReductionAmountKey, true);
    addRow(grid, row, tr("Temperature:"), QStringLiteral("neutralTemperature"),
           ci::kCIInputNeutralTemperatureKey, true);
    addRow(grid, row, tr("Tint:"), QStringLiteral("neutralTint"), ci::kCIInputNeutralTintKey, true);
    addRow(grid, row, tr("Baseline Exposure:"), QStringLiteral("baselineExposure"),
           ci::kCIInputBaselineExposureKey, true);
    // An empty key here and in some rows below means there is no attribute to ask for a range, so
    // bindCIKey falls back to its fixed ones.
    addRow(grid, row, tr("Contrast:"), QStringLiteral("contrastAmount"), QString(),
           filter_->isContrastSupported());
    addRow(grid, row, tr("Detail:"), QStringLiteral("detailAmount"), QString(), filter_->isDetailSupported());
    addRow(grid, row, tr("Local Tone Map:"), QStringLiteral("localToneMapAmount"), QString(),
           filter_->isLocalToneMapSupported());
    addRow(grid, row, tr("Moiré Reduction:"), QStringLiteral("moireReductionAmount"), QString(),
           filter_->isMoireReductionSupported());
    addRow(grid, row, tr("Sharpness:"), QStringLiteral("sharpnessAmount"),
           ci::kCIInputNoiseReductionSharpnessAmountKey, filter_->isSharpnessSupported());
    // This row exists just while the preference is on, so a lookup of its slider, field or label
    // by property name can come back null.
    if (ns::UserDefaults::standardUserDefaults().boolForKey("enableEDR"))
        addRow(grid, row, tr("Extended Dynamic Range:"), QStringLiteral("extendedDynamicRangeAmount"),
               QString(), true);
    for (const Row &r : rows_)
        if (!r.supported) unsupported_ << r.slider.data();

    lensCheckbox_ = new QCheckBox(tr("Lens Correction"), window);
    lensCheckbox_->setEnabled(filter_->isLensCorrectionSupported());
    if (!filter_->isLensCorrectionSupported()) unsupported_ << lensCheckbox_.data();
    grid->addWidget(lensCheckbox_, row++, 1, 1, 2);
    gamutMappingCheckbox_ = new QCheckBox(tr("Gamut Mapping"), window);
    gamutMappingCheckbox_->setObjectName(QStringLiteral("gamutMappingCheckbox"));
    connect(gamutMappingCheckbox_, &QCheckBox::toggled, this, [this](bool on) {
        // The setChecked call in refreshControls can fire this signal too; without the test a
        // refresh would write the value back and render a second time.
        if (refreshing_) return;
        filter_->setValueForKey(QStringLiteral("gamutMappingEnabled"), on);
        updateImage();
    });
    grid->addWidget(gamutMappingCheckbox_, row++, 1, 1, 2);

    // Output size and depth.
    widthField_ = new ns::TextField(window);
    widthField_->setObjectName(QStringLiteral("widthField"));
    heightField_ = new ns::TextField(window);
    heightField_->setObjectName(QStringLiteral("heightField"));
    for (ns::TextField *field : {widthField_.data(), heightField_.data()}) {
        field->setMaximumWidth(80);
        auto formatter = std::make_shared<ns::NumberFormatter>();
        formatter->setAllowsFloats(false);
        // Typed values of 1 to 4 pass the formatter and are raised to kMinimumSide by
        // sizeDidChange. The upper limit is set in awakeFromNib.
        formatter->setMinimum(1);
        field->setFormatter(formatter);
        // The field goes along as the sender, which is how sizeDidChange knows the side that leads
        // and the side to be worked out.
        connect(field, &QLineEdit::editingFinished, this, [this, field] { sizeDidChange(field); });
    }
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(widthField_);
    sizeRow->addWidget(new QLabel(QStringLiteral("×"), window));
    sizeRow->addWidget(heightField_);
    sizeRow->addWidget(new QLabel(tr("pixels"), window));
    sizeRow->addStretch();
    grid->addWidget(new QLabel(tr("Size:"), window), row, 0, Qt::AlignRight);
    grid->addLayout(sizeRow, row++, 1, 1, 2);
    // Has no handler of its own: the selected tag is read when a render, an import or a saved
    // preset needs the depth.
    depthPopUp_ = new ns::PopUpButton(window);
    depthPopUp_->setObjectName(QStringLiteral("depthPopUp"));
    grid->addWidget(new QLabel(tr("Depth:"), window), row, 0, Qt::AlignRight);
    grid->addWidget(depthPopUp_, row++, 1, Qt::AlignLeft);
    // The decoder's version, shown with "showRAWVersion" (LibRaw has one: its own).
    versionPopUp_ = new ns::PopUpButton(window);
    versionPopUp_->setObjectName(QStringLiteral("versionPopUp"));
    versionPopUp_->addItemWithTitle(ci::CIRAWFilter::decoderVersion());
    versionPopUp_->selectItemAtIndex(0);
    auto *versionLabel = new QLabel(tr("Decoder:"), window);
    const bool showVersion = ns::UserDefaults::standardUserDefaults().boolForKey("showRAWVersion");
    versionPopUp_->setVisible(showVersion);
    versionLabel->setVisible(showVersion);
    grid->addWidget(versionLabel, row, 0, Qt::AlignRight);
    grid->addWidget(versionPopUp_, row++, 1, 1, 2, Qt::AlignLeft);
    colorPopUp_ = new ns::PopUpButton(window);
    colorPopUp_->setObjectName(QStringLiteral("colorPopUp"));
    connect(colorPopUp_, &ns::PopUpButton::activated, this,
            [this](ns::MenuItem *item) { colorChosen(item); });
    grid->addWidget(new QLabel(tr("Profile:"), window), row, 0, Qt::AlignRight);
    grid->addWidget(colorPopUp_, row++, 1, 1, 2, Qt::AlignLeft);

    presetsPopUp_ = new ns::PopUpButton(window);
    presetsPopUp_->setObjectName(QStringLiteral("presetsPopUp"));
    presetsPopUp_->setToolTip(tr("Presets: hold Alt to remove one."));
    connect(presetsPopUp_, &ns::PopUpButton::activated, this, [this](ns::MenuItem *item) {
        if (!item) return;
        // Kind and name are copied out before anything is done, because removing a preset rebuilds
        // this menu and its items. The "previous" entry carries an empty name, which presetChosen
        // takes to mean the settings of the last import.
        const QString kind = item->representedObject().toMap().value(QStringLiteral("kind")).toString();
        const QString name = item->representedObject().toMap().value(QStringLiteral("name")).toString();
        // A pull-down: its face stays the title, whatever was chosen.
        presetsPopUp_->selectItem(nullptr);
        presetsPopUp_->setTitle(tr("Presets"));
        if (kind == QLatin1String("preset") || kind == QLatin1String("previous"))
            presetChosen(name);
        else if (kind == QLatin1String("remove"))
            deletePreset(name);
        else if (kind == QLatin1String("save"))
            saveDocument(item);
    });
    auto *resetButton = new QPushButton(tr("Reset"), window);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    connect(resetButton, &QPushButton::clicked, this, [this] { reset(); });

    cancelButton_ = new QPushButton(tr("Cancel"), window);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(cancelButton_); });
    openButton_ = new QPushButton(tr("Open"), window);
    openButton_->setDefault(true);
    openButton_->setToolTip(tr("Hold Ctrl to keep this window open for another import."));
    connect(openButton_, &QPushButton::clicked, this, [this] { ok(openButton_); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(presetsPopUp_);
    buttons->addWidget(resetButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(openButton_);

    // Tab walks the adjustments' fields in their order, then the size fields; Ctrl+S saves a preset.
    QWidget *previous = nullptr;
    // The connection order of the rows is also their tab order, so moving an addRow call above
    // moves the field in the keyboard walk as well.
    for (const Row &r : rows_) {
        if (previous) QWidget::setTabOrder(previous, r.field);
        previous = r.field;
    }
    if (previous) QWidget::setTabOrder(previous, widthField_);
    QWidget::setTabOrder(widthField_, heightField_);
    auto *saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), window);
    connect(saveShortcut, &QShortcut::activated, this, [this] { saveDocument(); });
    // The View menu's zoom keys act on the preview here: Ctrl+= (or +) in, Ctrl+- out, Ctrl+0 100 %.
    const struct {
        QKeyCombination keys;
        void (GVRawImportController::*action)(QObject *);
    } zoomKeys[] = {{Qt::CTRL | Qt::Key_Equal, &GVRawImportController::zoomIn},
                    {Qt::CTRL | Qt::Key_Plus, &GVRawImportController::zoomIn},
                    {Qt::CTRL | Qt::Key_Minus, &GVRawImportController::zoomOut},
                    {Qt::CTRL | Qt::Key_0, &GVRawImportController::scaleToActualSize}};
    for (const auto &zoomKey : zoomKeys) {
        auto *shortcut = new QShortcut(QKeySequence(zoomKey.keys), window);
        // The action is copied into the handler, since the table is local and gone by the time a
        // key is pressed. The null sender is fine for these three methods, which ignore it.
        connect(shortcut, &QShortcut::activated, this,
                [this, action = zoomKey.action] { (this->*action)(nullptr); });
    }

    auto *side = new QVBoxLayout;
    side->addWidget(cameraLabel_);
    side->addWidget(histogramView_);
    side->addLayout(grid);
    side->addStretch();
    side->addLayout(buttons);
    auto *layout = new QHBoxLayout(window);
    layout->addLayout(previewColumn, 1);
    layout->addLayout(side);
    return window;
}

// Makes the label, slider and field of one adjustment and ties them to the filter property of that
// name. Slider and field both write through setValue, and the label resets through
// resetLabelAction. The row number is passed by reference and moves on by one, so the caller can
// keep adding lines to the same grid.
void GVRawImportController::addRow(QGridLayout *grid, int &row, const QString &title, const QString &property,
                                   const QString &legacyKey, bool supported) {
    // A layout that is not yet installed in a widget has no parent widget. That is the case while
    // loadWindow adds its rows, so the window is then found as the parent of the preview's scroll
    // view.
    QWidget *window = grid->parentWidget() ? grid->parentWidget() : previewScrollView_->parentWidget();
    Row r;
    r.property = property;
    r.legacyKey = legacyKey;
    r.supported = supported;
    // The label resets its property when clicked.
    r.label = new QPushButton(title, window);
    r.label->setFlat(true);
    // Read back by resetLabelAction, which learns from it what to reset; both places must use the
    // same property name.
    r.label->setProperty("propertyName", property);
    r.label->setObjectName(property + QStringLiteral("Label"));
    connect(r.label, &QPushButton::clicked, this, [this, label = r.label] { resetLabelAction(label); });
    r.slider = new ns::Slider(window);
    r.slider->setObjectName(property + QStringLiteral("Slider"));
    // Continuous, so the preview follows the drag instead of waiting for the mouse to be released.
    r.slider->setContinuous(true);
    r.slider->setMinimumWidth(200);
    connect(r.slider, &ns::Slider::userChangedValue, this,
            [this, property, slider = r.slider](double value) { setValue(property, value, slider); });
    r.field = new ns::TextField(window);
    r.field->setObjectName(property + QStringLiteral("Field"));
    r.field->setMinimumWidth(64);
    r.field->setMaximumWidth(80);
    connect(r.field, &QLineEdit::editingFinished, this, [this, property, field = r.field] {
        // Leaving a field without a change (Tab through the rows) develops nothing again.
        if (refreshing_ || std::abs(field->doubleValue() - filter_->valueForKey(property).toDouble()) < 1e-9)
            return;
        setValue(property, field->doubleValue(), field);
    });
    grid->addWidget(r.label, row, 0, Qt::AlignRight);
    grid->addWidget(r.slider, row, 1);
    grid->addWidget(r.field, row, 2);
    ++row;
    // The handlers above captured the property name and the widgets, not the Row, whose address
    // may change as rows_ grows.
    rows_.push_back(r);
    bindCIKey(rows_.back());
}

// Gives one row its range, number format, tool tip and enabled state. With a legacy key the
// numbers come from the filter's attribute, and slider and field may differ in range; without a
// key or an attribute both share a fixed range that starts at 0.
void GVRawImportController::bindCIKey(Row &row) {
    double minimum = 0, maximum = 1, fieldMinimum = 0, fieldMaximum = 1;
    QString description;
    if (const auto attribute =
            row.legacyKey.isEmpty() ? std::nullopt : filter_->attributesForKey(row.legacyKey)) {
        // The slider runs over the attribute's range; the field takes the slider range of the key.
        minimum = attribute->minimum;
        maximum = attribute->maximum;
        fieldMinimum = attribute->sliderMinimum;
        fieldMaximum = attribute->sliderMaximum;
        description = attribute->description;
    } else {
        // With no attribute to go by, detail runs to 3, extended dynamic range to 2 and the others
        // to 1.
        maximum = fieldMaximum = row.property == QLatin1String("detailAmount")                 ? 3
                                 : row.property == QLatin1String("extendedDynamicRangeAmount") ? 2
                                                                                               : 1;
    }
    row.slider->setMinValue(minimum);
    row.slider->setMaxValue(maximum);
    auto formatter = std::make_shared<ns::NumberFormatter>();
    formatter->setNumberStyle(ns::NumberFormatter::NumberStyle::Decimal);
    formatter->setMinimum(fieldMinimum);
    formatter->setMaximum(fieldMaximum);
    // A wide range is shown in whole numbers, a narrow one with up to two decimals. The test is
    // strict: 0 to 100 still gets decimals, 0 to 200 does not.
    formatter->setMaximumFractionDigits(fieldMaximum - fieldMinimum > 100 ? 0 : 2);
    row.field->setFormatter(formatter);
    row.label->setToolTip(description.isEmpty() ? tr("Click to reset.")
                                                : description + tr(" Click to reset."));
    row.label->setEnabled(row.supported);
    row.slider->setEnabled(row.supported);
    row.field->setEnabled(row.supported);
}

// Finds a row by its property name and gives null when there is none, as for
// extendedDynamicRangeAmount while "enableEDR" is off, so callers have to test the result. The
// field and label lookups below work the same way.
ns::Slider *GVRawImportController::sliderForProperty(const QString &property) const {
    for (const Row &row : rows_)
        if (row.property == property) return row.slider;
    return nullptr;
}

ns::TextField *GVRawImportController::fieldForProperty(const QString &property) const {
    for (const Row &row : rows_)
        if (row.property == property) return row.field;
    return nullptr;
}

QWidget *GVRawImportController::labelForProperty(const QString &property) const {
    for (const Row &row : rows_)
        if (row.property == property) return row.label;
    return nullptr;
}

// Fills the built window from the filter: title, camera, size limits, control values, depths and
// profiles, then the presets. The state reached here is also what reset returns to, so its
// snapshot is taken near the end.
void GVRawImportController::awakeFromNib() {
    QWidget *window = this->window();
    // Qt reads "[*]" in a window title as the place of its modified mark, and a file name may
    // contain those characters.
    window->setWindowTitle(ns::escapedWindowTitle(QFileInfo(filter_->path()).fileName()));
    const QString model = filter_->cameraModel().trimmed();
    const QString make = filter_->cameraMake().trimmed();
    // Reads as "Model (Make)", with the model replaced by "<Unknown>" when it is blank and the
    // brackets dropped when the make is. Passing both texts to one arg() call fills the places
    // together, so a "%2" inside the model name is left as it is.
    cameraLabel_->setText(
        QStringLiteral("%1 %2").arg(model.isEmpty() ? QStringLiteral("<Unknown>") : model,
                                    make.isEmpty() ? QString() : QStringLiteral("(%1)").arg(make)));
    // Typed sizes end at the file's own size, each field at its own side.
    for (ns::TextField *field : {widthField_.data(), heightField_.data()})
        if (auto formatter = std::dynamic_pointer_cast<ns::NumberFormatter>(field->formatter()))
            formatter->setMaximum(field == widthField_ ? filter_->nativeSize().width()
                                                       : filter_->nativeSize().height());
    // Raised while code writes to the fields, so that sizeDidChange does not take the numbers for
    // typing.
    refreshing_ = true;
    widthField_->setIntegerValue(targetSize_.width());
    heightField_->setIntegerValue(targetSize_.height());
    refreshing_ = false;
    refreshControls();
    loadBitDepth();
    loadColorProfilesWithDefaultName(filter_->profileName());
    // Has to follow loadBitDepth and loadColorProfilesWithDefaultName, because the snapshot reads
    // the depth and the profile from their menus.
    defaultOpeningSettings_ = currentSettingsAsPropertyList();
    rebuildPresetsMenu();
    KLLocalizeObject(window);
}

// Offers the depths that suit the file, with the number of bits as the item's tag. A file of 8
// bits or fewer gets just the 8-bit entry. A 12- or 14-bit file gets all three and starts at 16,
// and one above 16 bits starts at 32.
void GVRawImportController::loadBitDepth() {
    depthPopUp_->removeAllItems();
    depthPopUp_->addItemWithTitle(tr("8 Bits Per Channel"))->setTag(8);
    const int depth = filter_->bitsPerSample();
    if (depth > 8) {
        depthPopUp_->addItemWithTitle(tr("16 Bits Per Channel"))->setTag(16);
        depthPopUp_->addItemWithTitle(tr("32 Bits Per Channel"))->setTag(32);
        depthPopUp_->selectItemWithTag(depth > 16 ? 32 : 16);
    } else {
        depthPopUp_->selectItemWithTag(8);
    }
}

// Rebuilds the profile menu and profiles_ together and selects the profile of the given name,
// unless a preference puts the default RGB profile in its place. Nothing is rendered here; reset
// does that afterwards, and the first render follows once the window shows.
void GVRawImportController::loadColorProfilesWithDefaultName(const QString &name) {
    colorPopUp_->removeAllItems();
    profiles_.clear();
    ns::MenuItem *selected = nullptr;
    for (const GVProfile::Ref &profile : GVProfile::arrayOfAllProfiles()) {
        if (!profile->colorspace() || !profile->isSuitableForOrviaDocuments()) continue;
        // Items carry the index into profiles_ rather than relying on their place in the menu. A
        // profile takes two entries, its name and its path, so the profile at index 1 sits at menu
        // places 2 and 3.
        const int index = int(profiles_.size());
        profiles_.push_back(profile);
        ns::MenuItem *item = colorPopUp_->addItemWithTitle(profile->name());
        item->setRepresentedObject(index);
        // The first profile of that name wins, and an empty name selects none.
        if (!selected && !name.isEmpty() && profile->name() == name) selected = item;
        ns::MenuItem *alternate = colorPopUp_->addItemWithTitle(profile->path());
        alternate->setRepresentedObject(index);
        alternate->setAlternate(true);
        alternate->setKeyEquivalentModifierMask(ns::MenuItem::OptionKeyMask);
    }
    // A profile that is not in the list still gets an entry, with −1 as its index. selectedProfile
    // turns that into null, so images then skip the conversion and stay in the space they were
    // developed in.
    if (!selected) {
        if (!profiles_.empty()) colorPopUp_->popUpMenu()->addItem(ns::MenuItem::separatorItem());
        selected =
            colorPopUp_->addItemWithTitle(name.isEmpty() ? KLLocalizedString("Unknown Color Profile") : name);
        selected->setRepresentedObject(-1);
    }
    colorPopUp_->selectItem(selected);
    // With this preference on, the default RGB profile replaces the choice made by name. If that
    // profile is not among those listed, the choice made above stands.
    if (ns::UserDefaults::standardUserDefaults().boolForKey("rawImportUseNewImageColorSpace"))
        if (const GVProfile::Ref preferred = GVProfile::profileDefaultRGB())
            for (size_t i = 0; i < profiles_.size(); ++i)
                if (profiles_[i]->isEqual(*preferred)) {
                    colorPopUp_->selectItemAtIndex(colorPopUp_->indexOfItemWithRepresentedObject(int(i)));
                    break;
                }
}

GVProfile::Ref GVRawImportController::selectedProfile() const {
    if (!colorPopUp_ || !colorPopUp_->selectedItem()) return nullptr;
    // The flag matters because toInt gives 0 when the conversion fails, and 0 is a real index: an
    // item without a number would pass for the first profile.
    bool ok = false;
    const int index = colorPopUp_->selectedItem()->representedObject().toInt(&ok);
    return ok && index >= 0 && index < int(profiles_.size()) ? profiles_[size_t(index)] : nullptr;
}

// Both the name and the path of a profile can be chosen. The path entry is an alternate, so the
// selection is moved to the ordinary entry with the same index before the image is rendered.
void GVRawImportController::colorChosen(ns::MenuItem *item) {
    if (!item) return;
    // The path alternate selects the visible item of its profile.
    if (item->isAlternate())
        colorPopUp_->selectItemAtIndex(
            colorPopUp_->indexOfItemWithRepresentedObject(item->representedObject()));
    if (selectedProfile())
        updateImage();
    else
        GVLog(QStringLiteral("No profile for selected item"));
}

cg::ImageRef GVRawImportController::inSelectedSpace(const cg::ImageRef &image, int depth,
                                                    bool forPreview) const {
    // Without an image or a profile the input comes back as it is, null included, so callers still
    // have to test for null.
    const GVProfile::Ref profile = selectedProfile();
    if (!image || !profile) return image;
    cg::ColorSpaceRef space = profile->colorspace();
    if (!space) {
        GVLog(QStringLiteral("Could not create colorspace for selected profile"));
        return image;
    }
    // Float samples keep what lies outside the profile's range (highlights above white).
    if (depth == 32) space = cg::ColorSpace::createExtended(space);
    // Depth 32 becomes floats and a final 8-bit image 8 bits per channel; the rest, including a
    // preview asked for at depth 8, gets 16 bits, which leaves room for the conversion without
    // visible steps.
    const QImage::Format format = depth == 32                 ? QImage::Format_RGBA32FPx4
                                  : depth == 8 && !forPreview ? QImage::Format_RGBA8888
                                                              : QImage::Format_RGBA64;
    // The same space is used twice on purpose: the first converts the pixels to it, the second
    // labels the result with it. Were they to differ, the numbers would be read as other colours.
    return cg::Image::createFromQImage(image->toQImage(format, space), space);
}

// The common path for edits from sliders and fields. A value that is not finite, or that the
// filter refuses, changes nothing. Otherwise the controls are refreshed, which moves the slider
// after a typed value and the field after a drag, and then the preview is rendered.
void GVRawImportController::setValue(const QString &property, double value, QObject *from) {
    if (!std::isfinite(value) || !filter_->setValueForKey(property, value)) return;
    refreshControls();
    (void)from;
    updateImage();
}

void GVRawImportController::refreshControls() {
    // A flag, not a counter: a second guarded section run inside this one would clear it too
    // early.
    refreshing_ = true;
    for (const Row &row : rows_) {
        const double value = filter_->valueForKey(row.property).toDouble();
        // A slider in mid-drag is left alone, or it would be moved under the user's mouse.
        if (row.slider && !row.slider->isSliderDown()) row.slider->setDoubleValue(value);
        if (row.field && !row.field->hasFocus()) row.field->setDoubleValue(value);
        // The focused field is rewritten just when its number really differs, for example after a
        // reset. Writing an equal value could disturb the text and selection the user is working
        // on.
        if (row.field && row.field->hasFocus() && std::abs(row.field->doubleValue() - value) > 1e-9)
            row.field->setDoubleValue(value);
    }
    // The shadow amount of the tone curve works only while the curve is on.
    const bool boosting = filter_->valueForKey(QStringLiteral("boostAmount")).toDouble() > 0;
    // Overrides the state set by bindCIKey. That loses nothing, as loadWindow passes this row as
    // supported.
    if (ns::Slider *slider = sliderForProperty(QStringLiteral("boostShadowAmount")))
        slider->setEnabled(boosting);
    if (ns::TextField *field = fieldForProperty(QStringLiteral("boostShadowAmount")))
        field->setEnabled(boosting);
    if (gamutMappingCheckbox_)
        gamutMappingCheckbox_->setChecked(
            filter_->valueForKey(QStringLiteral("gamutMappingEnabled")).toBool());
    refreshing_ = false;
}

void GVRawImportController::resetLabelAction(QObject *sender) {
    const QString property = sender ? sender->property("propertyName").toString() : QString();
    if (property.isEmpty()) {
        GVLog(QStringLiteral("Missing key for resetFilterKey"));
        return;
    }
    resetFilterKey(property);
}

void GVRawImportController::resetFilterKey(const QString &property) {
    // The value goes back to what the file opened with, not to the start of the slider's range. A
    // property missing from the snapshot stays as it is.
    const QVariant value =
        defaultOpeningSettings_.value(QStringLiteral("rawFilterSettings")).toMap().value(property);
    if (!value.isValid()) return;
    filter_->setValueForKey(property, value);
    refreshControls();
    updateImage();
}

void GVRawImportController::reset(QObject *) {
    // Restores the adjustments first. The three calls below then bring back the native size and
    // rebuild both menus, because the snapshot has no profile path when the file's own profile was
    // not in the list: the settings alone would then leave a profile chosen since in place. The
    // last render shows the result of these later steps.
    resetSettingsTo(defaultOpeningSettings_);
    applyTargetSize(filter_->nativeSize());
    loadBitDepth();
    loadColorProfilesWithDefaultName(filter_->profileName());
    updateImage();
}

QString GVRawImportController::keyNameToPropertyName(const QString &key) {
    // Lets settings stored under the filter's older key names be applied through the same loop as
    // those stored under property names.
    static const QHash<QString, QString> older = {
        {ci::kCIInputBiasKey, QStringLiteral("shadowBias")},
        {ci::kCIInputBoostKey, QStringLiteral("boostAmount")},
        {ci::kCIInputBoostShadowAmountKey, QStringLiteral("boostShadowAmount")},
        {ci::kCIInputEnableChromaticNoiseTrackingKey, QStringLiteral("colorNoiseReductionAmount")},
        {ci::kCIInputEnableSharpeningKey, QStringLiteral("sharpnessAmount")},
        {ci::kCIInputEVKey, QStringLiteral("exposure")},
        {ci::kCIInputNeutralTemperatureKey, QStringLiteral("neutralTemperature")},
        {ci::kCIInputNeutralTintKey, QStringLiteral("neutralTint")},
        {ci::kCIInputNoiseReductionAmountKey, QStringLiteral("luminanceNoiseReductionAmount")},
    };
    // A name that is not in the table comes back unchanged, so property names pass straight
    // through.
    return older.value(key, key);
}

// Collects the state of the window in the form that presets, the previous import and the opening
// snapshot share, and that resetSettingsTo reads back. Both sides have to agree on the key names.
QVariantMap GVRawImportController::currentSettingsAsPropertyList() const {
    QVariantMap filterSettings;
    for (const QString &name : ci::CIRAWFilter::settingsPropertyNames()) {
        const QVariant value = filter_->valueForKey(name);
        // Numbers are stored as doubles, and a switch would become 1 or 0. A property the filter
        // gives no valid value for is left out, so that applying the settings later does not touch
        // it.
        if (value.isValid()) filterSettings.insert(name, value.toDouble());
    }
    QVariantMap settings;
    settings.insert(QStringLiteral("rawFilterSettings"), filterSettings);
    settings.insert(QStringLiteral("width"), targetSize_.width());
    settings.insert(QStringLiteral("height"), targetSize_.height());
    settings.insert(QStringLiteral("colorDepth"), int(depthPopUp_ ? depthPopUp_->selectedTag() : 16));
    // The path identifies the profile, since its index in the menu depends on the profiles
    // installed. With the −1 entry selected there is no profile and the key is left out.
    if (const GVProfile::Ref profile = selectedProfile(); profile && !profile->path().isEmpty())
        settings.insert(QStringLiteral("profilePath"), profile->path());
    return settings;
}

// Applies a property list that may be incomplete: a missing size, depth or profile leaves the
// current one in place. The profile is sought among those in the menu, and a path not found there
// is passed over.
void GVRawImportController::resetSettingsTo(const QVariantMap &settings) {
    const QVariantMap filterSettings = settings.value(QStringLiteral("rawFilterSettings")).toMap();
    // Written to the filter directly rather than through setValue, which would refresh and render
    // once per key; one refresh and one render at the end cover the whole set.
    for (auto it = filterSettings.constBegin(); it != filterSettings.constEnd(); ++it)
        filter_->setValueForKey(keyNameToPropertyName(it.key()), it.value());
    const int width = settings.value(QStringLiteral("width")).toInt();
    const int height = settings.value(QStringLiteral("height")).toInt();
    if (width > 0 && height > 0) {
        // A preset made on a file of another side ratio: the largest size of this file's ratio that
        // fits in the preset's size (instead of padding the picture with its smeared edges).
        const QSize native = filter_->nativeSize();
        // For a native size of 6000 × 4000 and a preset of 1500 × 1500 the ratios are 0.25 and
        // 0.375; the smaller gives 1500 × 1000.
        const double scale = std::min(double(width) / native.width(), double(height) / native.height());
        // The small addend keeps floor from losing a pixel when a product that should be whole
        // comes out a hair below it. The clamp expects a stored side of at least kMinimumSide, as
        // its lower bound must not exceed its upper one.
        applyTargetSize(
            QSize(std::clamp(int(std::floor(native.width() * scale + 1e-9)), kMinimumSide, width),
                  std::clamp(int(std::floor(native.height() * scale + 1e-9)), kMinimumSide, height)));
    }
    if (settings.contains(QStringLiteral("colorDepth")))
        depthPopUp_->selectItemWithTag(settings.value(QStringLiteral("colorDepth")).toInt());
    const QString profilePath = settings.value(QStringLiteral("profilePath")).toString();
    for (size_t i = 0; !profilePath.isEmpty() && i < profiles_.size(); ++i)
        if (profiles_[i]->path() == profilePath) {
            colorPopUp_->selectItemAtIndex(colorPopUp_->indexOfItemWithRepresentedObject(int(i)));
            break;
        }
    refreshControls();
    updateImage();
}

// Sets the output size, raising a side below 5 to 5, and brings the fields and the canvas in line.
// It does not render, so callers follow it with updateImage.
void GVRawImportController::applyTargetSize(QSize size) {
    // Asked before the size changes, because the canvas takes its bounds from targetSize_ and the
    // old fit could no longer be recognised afterwards. Until the first fit, fitScale_ does not
    // count as one.
    const bool fitted = previewView_ && fitScale_ > 0 && std::abs(previewView_->scale() - fitScale_) < 1e-9;
    targetSize_ = QSize(std::max(kMinimumSide, size.width()), std::max(kMinimumSide, size.height()));
    refreshing_ = true;
    widthField_->setIntegerValue(targetSize_.width());
    heightField_->setIntegerValue(targetSize_.height());
    refreshing_ = false;
    // The canvas is the target size: a preview that was fitted stays fitted.
    if (previewView_) {
        previewView_->updateFrame();
        if (fitted) zoomToFit();
    }
}

// ---- Presets ----

namespace {

// Maps preset names to their settings and is empty when nothing has been stored. The map is a
// copy, so a change counts only after it is written back with setObject.
QVariantMap storedPresets() {
    return ns::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("rawImportPresets")).toMap();
}

QVariantMap itemObject(const QString &kind, const QString &name = QString()) {
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("name"), name}};
}

} // namespace

// Builds the menu anew from the stored defaults: the previous import if there is one, the presets,
// then the save command. It has to run after a change to either, as the menu does not watch the
// defaults.
void GVRawImportController::rebuildPresetsMenu() {
    if (!presetsPopUp_) return;
    presetsPopUp_->removeAllItems();
    ns::Menu *menu = presetsPopUp_->popUpMenu();
    if (ns::UserDefaults::standardUserDefaults()
            .objectForKey(QStringLiteral("previousRawImportSettings"))
            .isValid()) {
        presetsPopUp_->addItemWithTitle(tr("Use Previous Import Settings"))
            ->setRepresentedObject(itemObject(QStringLiteral("previous")));
        menu->addItem(ns::MenuItem::separatorItem());
    }
    QStringList names = storedPresets().keys();
    // The map's keys come in case-sensitive order, with capitals first; sorting again puts "apple"
    // before "Zebra".
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &name : names) {
        presetsPopUp_->addItemWithTitle(name)->setRepresentedObject(
            itemObject(QStringLiteral("preset"), name));
        // Added right behind its preset, whose place it takes while Alt is held. It carries the
        // plain name, as the title is translated text and no key to the stored map.
        ns::MenuItem *remove = presetsPopUp_->addItemWithTitle(tr("Remove “%1”").arg(name));
        remove->setRepresentedObject(itemObject(QStringLiteral("remove"), name));
        remove->setAlternate(true);
        remove->setKeyEquivalentModifierMask(ns::MenuItem::OptionKeyMask);
    }
    if (!names.isEmpty()) menu->addItem(ns::MenuItem::separatorItem());
    ns::MenuItem *save = presetsPopUp_->addItemWithTitle(tr("Save Preset…"));
    save->setRepresentedObject(itemObject(QStringLiteral("save")));
    // A pull-down: nothing selected, the face shows the title.
    presetsPopUp_->selectItem(nullptr);
    presetsPopUp_->setTitle(tr("Presets"));
}

void GVRawImportController::presetChosen(const QString &name) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // An empty name stands for the previous import. It cannot clash with a preset made here, since
    // closePresetSheetAction turns empty names away.
    const QVariantMap settings =
        name.isEmpty() ? defaults.objectForKey(QStringLiteral("previousRawImportSettings")).toMap()
                       : storedPresets().value(name).toMap();
    // Nothing stored under that name: the current settings stay.
    if (settings.isEmpty()) return;
    resetSettingsTo(settings);
}

void GVRawImportController::deletePreset(const QString &name) {
    QVariantMap presets = storedPresets();
    if (!presets.remove(name)) return;
    ns::UserDefaults::standardUserDefaults().setObject(presets, QStringLiteral("rawImportPresets"));
    rebuildPresetsMenu();
}

void GVRawImportController::saveDocument(QObject *) {
    // Built on first use, then hidden and shown again, which is why the name is cleared each time.
    // The settings themselves are read when Save is pressed, in closePresetSheetAction.
    if (!presetSheet_) {
        presetSheet_ = new QDialog(window());
        presetSheet_->setObjectName(QStringLiteral("presetSheet"));
        presetSheet_->setWindowTitle(tr("Save Preset"));
        presetSheet_->setWindowModality(Qt::WindowModal);
        presetNameField_ = new QLineEdit(presetSheet_);
        presetNameField_->setObjectName(QStringLiteral("presetNameField"));
        auto *cancelButton = new QPushButton(tr("Cancel"), presetSheet_);
        auto *saveButton = new QPushButton(tr("Save"), presetSheet_);
        saveButton->setDefault(true);
        connect(cancelButton, &QPushButton::clicked, this, [this] { closePresetSheetAction(0); });
        connect(saveButton, &QPushButton::clicked, this, [this] { closePresetSheetAction(1); });
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancelButton);
        buttons->addWidget(saveButton);
        auto *layout = new QVBoxLayout(presetSheet_);
        layout->addWidget(new QLabel(tr("Preset name:"), presetSheet_));
        layout->addWidget(presetNameField_);
        layout->addLayout(buttons);
    }
    presetNameField_->clear();
    presetSheet_->show();
    presetSheet_->raise();
    presetNameField_->setFocus();
}

// Ends the name sheet; tag 0 means cancel, anything else save. An empty name or a declined
// replacement returns early with the sheet still open, so that the user can correct the name.
void GVRawImportController::closePresetSheetAction(int tag) {
    if (!presetSheet_) return;
    if (tag != 0) {
        const QString name = presetNameField_->text().trimmed();
        if (name.isEmpty()) {
            KLAlert alert;
            alert.setMessageText(KLLocalizedString("Empty Name"));
            alert.setInformativeText(KLLocalizedString("Sorry, but the preset name appears to have no text.  "
                                                       "Please enter a new name for the preset."));
            alert.addButtonWithTitle(KLLocalizedString("OK"));
            alert.runModal();
            return;
        }
        // The name is compared with the titles of the whole menu, so the wording of its own
        // commands, such as the one for saving, counts as taken too.
        bool taken = false;
        for (int i = 0; i < presetsPopUp_->numberOfItems(); ++i)
            if (ns::MenuItem *item = presetsPopUp_->itemAtIndex(i);
                item && !item->isSeparatorItem() && item->title().compare(name, Qt::CaseInsensitive) == 0)
                taken = true;
        if (taken) {
            KLAlert alert;
            alert.setMessageText(KLLocalizedString("Duplicate Name"));
            alert.setInformativeText(KLLocalizedString(
                "Sorry, but the name you've chose already exists, please choose another one.\n(To delete a "
                "preset, hold down the option key when selecting it.)"));
            alert.addButtonWithTitle(KLLocalizedString("OK"));
            alert.addButtonWithTitle(KLLocalizedString("Replace"));
            // Replace was added second. OK leads back to the sheet with the name still in the
            // field.
            if (alert.runModal() != KLAlert::SecondButtonReturn) return;
        }
        // The keys() call below returns a separate list, so entries may be removed from the map
        // during the loop. Saving "Portrait" over "portrait" leaves one entry with the new
        // spelling.
        QVariantMap presets = storedPresets();
        // A replaced preset keeps one entry, whatever the case of its old name.
        for (const QString &existing : presets.keys())
            if (existing.compare(name, Qt::CaseInsensitive) == 0) presets.remove(existing);
        presets.insert(name, currentSettingsAsPropertyList());
        ns::UserDefaults::standardUserDefaults().setObject(presets, QStringLiteral("rawImportPresets"));
        rebuildPresetsMenu();
    }
    presetSheet_->hide();
}

// Takes the edited side as given and derives the other from the native ratio, rounded down. At
// 6000 × 4000 native, a typed width of 1000 gives a height of 4000 · 1000 / 6000, cut to 666.
void GVRawImportController::sizeDidChange(QObject *sender) {
    if (refreshing_) return;
    const QSize native = filter_->nativeSize();
    const double w0 = native.width(), h0 = native.height();
    int width = targetSize_.width(), height = targetSize_.height();
    // Compared with targetSize_, so leaving a field untouched does nothing. Otherwise tabbing
    // through the size 1000 × 666 would work the width out again from 666 and turn it into 999.
    if (sender == heightField_ && std::abs(heightField_->doubleValue() - height) > 0.000001) {
        height = std::max(kMinimumSide, int(heightField_->integerValue()));
        width = int(std::floor(w0 * height / h0));
    } else if (sender == widthField_ && std::abs(widthField_->doubleValue() - width) > 0.000001) {
        width = std::max(kMinimumSide, int(widthField_->integerValue()));
        height = int(std::floor(h0 * width / w0));
    } else {
        return;
    }
    applyTargetSize(QSize(width, height));
    updateImage();
}

// Gives the preview's width in screen pixels: a target 6000 wide, shown at 0.25 on a screen with a
// backing scale of 2, needs 3000. Zooming in past one screen pixel per image pixel asks for no
// more than the target, and 16 is the least.
int GVRawImportController::wantedPreviewWidth() const {
    const double zoom = previewView_ ? previewView_->scale() * previewView_->backingScale() : 1.0;
    return std::max(16, int(std::ceil(targetSize_.width() * std::min(1.0, zoom))));
}

// Just watches: the event goes on to the base class, so the scroll view still handles its own
// resize.
bool GVRawImportController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == previewScrollView_ && event->type() == QEvent::Resize && resizeTimer_)
        resizeTimer_->start();
    return ns::WindowController::eventFilter(watched, event);
}

void GVRawImportController::previewGeometryChanged() {
    if (closed_ || !previewView_) return;
    // While the window is still being resized the canvas keeps the middle it had when the resize
    // began: the fit waits for the resize to end.
    if (previewScrollView_ && previewScrollView_->inLiveResize() && resizeTimer_) {
        // Looks again in 0.1 s, and keeps doing so until the resize has ended.
        resizeTimer_->start();
        return;
    }
    // Fitted again (and centred in the new room) while it stays at the fit.
    if (fitScale_ > 0 && std::abs(previewView_->scale() - fitScale_) < 1e-9) zoomToFit();
    // Renders when the needed width has changed, not at each call. This also settles the timer: a
    // new fit may change the scale and start it once more, but the next pass finds the width
    // already developed.
    if (wantedPreviewWidth() != developedWidth_) updateImage();
}

void GVRawImportController::scaleToActualSize(QObject *) {
    if (previewView_) previewView_->scaleToActual();
}

void GVRawImportController::zoomToFit(QObject *) {
    if (!previewView_) return;
    // The canvas's frame is brought up to date first, so that the fit is worked out for the
    // current target size.
    previewView_->updateFrame();
    previewView_->scaleToFit();
    // Remembered so that applyTargetSize and previewGeometryChanged can tell a preview still at
    // the fit, which is to be fitted again, from one the user has zoomed.
    fitScale_ = previewView_->scale();
}

void GVRawImportController::zoomIn(QObject *) {
    if (previewView_) previewView_->scaleUpAStep();
}

void GVRawImportController::zoomOut(QObject *) {
    if (previewView_) previewView_->scaleDownAStep();
}

void GVRawImportController::scaleToTag(QObject *sender) {
    if (!previewView_ || !sender) return;
    // Later sources win: a control's or a menu item's own tag replaces the dynamic property, which
    // is 0 if not set.
    qint64 tag = sender->property("tag").toLongLong();
    if (auto *control = dynamic_cast<ns::TargetAction *>(sender)) tag = control->tag();
    if (auto *item = qobject_cast<ns::MenuItem *>(sender)) tag = item->tag();
    previewView_->scaleToTag(tag);
}

void GVRawImportController::openRAWHelp(QObject *) {
    if (auto *delegate = qobject_cast<GVAppDelegate *>(ns::applicationDelegate()))
        delegate->openHelpFor(QStringLiteral("raw_image_support"));
}

ci::CIImagePtr GVRawImportController::scaleImage(const ci::CIImagePtr &image, double scale, KLCICanvas *) {
    // Written as a negated comparison so that a NaN scale is turned away together with those of
    // 0.5 and above.
    if (!image || !(scale < 0.5)) return nullptr;
    // The reduced copies belong to one picture and are kept while it stays the same, so zooming
    // and scrolling reuse them; a new render brings a new picture and replaces them.
    if (image != reducedFor_) {
        reducedFor_ = image;
        reducedCopies_ = image->imageKeepingReducedCopies();
    }
    // The edges are extended before scaling, so border pixels do not blend with transparency. That
    // makes the image endless, hence the crop to the scaled extent in whole pixels: 1001 wide at
    // 0.25 is 250.25, cut to 250.
    const QRectF e = image->extent();
    const QRectF crop(std::floor(e.x() * scale), std::floor(e.y() * scale), std::floor(e.width() * scale),
                      std::floor(e.height() * scale));
    // A merging transform samples the reduced copy as fine as the screen rather than the picture.
    return reducedCopies_->imageByClampingToExtent()
        ->imageByApplyingMergingTransform(QTransform::fromScale(scale, scale))
        ->imageByCroppingToRect(crop);
}

// The canvas measures the output, not the smaller preview stretched over it, so its scale refers
// to the pixels the document will have.
std::optional<QRectF> GVRawImportController::pixelBoundsForCICanvas(KLCICanvas *) {
    return QRectF(0, 0, targetSize_.width(), targetSize_.height());
}

int GVRawImportController::bitDepthForCICanvas(KLCICanvas *) const {
    const qint64 tag = depthPopUp_ ? depthPopUp_->selectedTag() : 16;
    // Code 0 stands for 8 bits, 1 for 16 and 2 for 32; updateImage turns it back into bits for the
    // canvas. A tag other than 8 or 32 counts as 16.
    return tag == 8 ? 0 : tag == 32 ? 2 : 1;
}

void GVRawImportController::updateImage() {
    // The preview is developed (from the draft decode unless "disallowRAWDraft") at the size the
    // canvas shows the target at, at most the target size, in sRGB unless a profile is chosen; the
    // canvas shows it stretched to the target size.
    const QSize native = filter_->nativeSize();
    // A draft is reckoned at half the native width, and the scale factor applies to that. A
    // 6000-pixel file in draft mode counts as 3000, so a wanted width of 1200 gives 1200 / 3000 =
    // 0.4.
    const double decodedWidth = native.width() / (filter_->isDraftModeEnabled() ? 2.0 : 1.0);
    const double wasScale = filter_->scaleFactor();
    const int wanted = wantedPreviewWidth();
    // Held at 1, so a draft is not developed beyond its own size; the canvas stretches it the rest
    // of the way.
    filter_->setScaleFactor(std::min(1.0, wanted / std::max(1.0, decodedWidth)));
    // With a profile the image is developed at 16 bits, as it still has to be converted; without
    // one, 8 bits in sRGB do for the screen.
    const cg::ImageRef image = selectedProfile() ? inSelectedSpace(filter_->outputImage(16), 16, true)
                                                 : filter_->outputImageInSRGB(8);
    // Put back before the test below, so a failed render does not leave the preview's scale in the
    // filter.
    filter_->setScaleFactor(wasScale);
    // A failed render keeps the picture on show, and developedWidth_ keeps its old value, so a
    // later change of geometry can try again.
    if (!image) return;
    // The width asked for is noted, not the one obtained. A draft may come out narrower, and
    // comparing with that would make previewGeometryChanged render again at each pass.
    developedWidth_ = wanted;
    preview_ = image->toQImage(QImage::Format_RGB32, cg::ColorSpace::sRGB());
    const cg::ImageRef shown = cg::Image::createFromQImage(preview_, cg::ColorSpace::sRGB());
    if (previewView_ && !preview_.isNull()) {
        const ci::CIImagePtr picture = ci::CIImage::imageWithCGImage(shown);
        previewView_->setBitsPerComponent(bitDepthForCICanvas(previewView_) == 0   ? 8
                                          : bitDepthForCICanvas(previewView_) == 2 ? 32
                                                                                   : 16);
        // Each direction gets its own factor from the pixels really developed, so the picture
        // covers the target exactly even when the preview's sides were rounded: 1200 × 800 for a
        // target of 6000 × 4000 is stretched by 5 both ways.
        previewView_->drawImage(picture ? picture->imageByApplyingTransform(QTransform::fromScale(
                                              double(targetSize_.width()) / preview_.width(),
                                              double(targetSize_.height()) / preview_.height()))
                                        : nullptr);
    }
    // The histogram counts on the next turn of the event loop; a newer render replaces a pending one.
    pendingHistogram_ = ci::CIImage::imageWithCGImage(shown);
    if (!histogramQueued_) {
        histogramQueued_ = true;
        // With this object as its context, Qt drops the queued call if the controller is destroyed
        // first. The flag is cleared inside it, so the next render can queue another.
        QMetaObject::invokeMethod(
            this,
            [this] {
                histogramQueued_ = false;
                if (histogramView_) histogramView_->setInputImage(pendingHistogram_);
            },
            Qt::QueuedConnection);
    }
}

void GVRawImportController::ok(QObject *) {
    // Stored before opening, because openDocument closes the window unless the key is held. The
    // settings count as the previous import even when opening fails.
    ns::UserDefaults::standardUserDefaults().setObject(currentSettingsAsPropertyList(),
                                                       QStringLiteral("previousRawImportSettings"));
    openDocument(KLEventAdditions::commandKeyDown());
    // A window that stays open now has previous settings to offer, which may be a new entry in its
    // menu.
    if (!closed_) rebuildPresetsMenu();
}

// Resamples the developed image to the target size at the given depth, in the image's own colour
// space. When a step fails the image comes back unscaled, and openDocument then cuts it to size.
cg::ImageRef GVRawImportController::scaledForTarget(const cg::ImageRef &image, double scale,
                                                    int depth) const {
    const ci::CIImagePtr source = ci::CIImage::imageWithCGImage(image);
    ci::CIFilterPtr lanczos = ci::CIFilter::filterWithName(QStringLiteral("CILanczosScaleTransform"));
    if (!source || !lanczos) return image;
    lanczos->setValue(QVariant::fromValue(source->imageByClampingToExtent()), ci::kCIInputImageKey);
    lanczos->setValue(scale, ci::kCIInputScaleKey);
    lanczos->setValue(1.0, ci::kCIInputAspectRatioKey);
    const ci::CIImagePtr reduced = lanczos->outputImage();
    if (!reduced) return image;
    // The crop is the target rather than the scaled extent, as the two can differ by a pixel. For
    // 6000 × 4000 made 1000 × 666 the smaller ratio is 0.1665, which gives 999 columns; the
    // extended edge fills the last one.
    const QRectF target(0, 0, targetSize_.width(), targetSize_.height());
    const ci::CIFormat format = depth == 32  ? ci::CIFormat::RGBAf
                                : depth == 8 ? ci::CIFormat::RGBA8
                                             : ci::CIFormat::RGBA16;
    const cg::ImageRef made = GVSharedCIContext()->createCGImage(reduced->imageByCroppingToRect(target),
                                                                 target, format, image->colorSpace());
    return made ? made : image;
}

// Develops the final image and opens it as an untitled document. Null means the window was already
// closed, or that no image or document could be made; in those last two cases the window stays
// open with its settings.
std::shared_ptr<GVDocument> GVRawImportController::openDocument(bool keepWindow) {
    if (closed_) return nullptr;
    // Draft mode and scale are saved here and put back right after developing, because the window
    // may stay open and its preview goes on using the same filter.
    const bool wasDraft = filter_->isDraftModeEnabled();
    const double wasScale = filter_->scaleFactor();
    const QSize native = filter_->nativeSize();
    // The final image is developed at full quality and size, then reduced with Lanczos resampling
    // (its edges extended) to the target size.
    filter_->setDraftModeEnabled(false);
    filter_->setScaleFactor(1);
    const double scale = std::min(double(targetSize_.width()) / native.width(),
                                  double(targetSize_.height()) / native.height());
    const int depth = int(depthPopUp_ ? depthPopUp_->selectedTag() : 16);
    const bool profiled = selectedProfile() && selectedProfile()->colorspace();
    // The sRGB path is for 8 and 16 bits without a profile. Going through sRGB first would cost a
    // wider profile the colours that sRGB cannot hold.
    cg::ImageRef image =
        profiled || depth == 32 ? filter_->outputImage(depth) : filter_->outputImageInSRGB(depth);
    filter_->setDraftModeEnabled(wasDraft);
    filter_->setScaleFactor(wasScale);
    // At the native size the ratio is 1 and the pixels are left as developed, without resampling.
    if (image && std::abs(scale - 1) > 1e-9) image = scaledForTarget(image, scale, depth);
    // Covers an image that came back unscaled or a pixel off. It is cut from the top left corner
    // values given here and not enlarged: a side shorter than the target stays short.
    if (image && (int(image->width()) != targetSize_.width() || int(image->height()) != targetSize_.height()))
        image = cg::Image::createWithImageInRect(
            image, QRectF(0, 0, std::min<int>(targetSize_.width(), int(image->width())),
                          std::min<int>(targetSize_.height(), int(image->height()))));
    // In the chosen profile's space; without one, 8- and 16-bit documents are in sRGB (integer samples
    // in linear light band in the shadows) and 32-bit ones are developed in linear light. A 32-bit
    // document's space is extended: it keeps the highlights above white as far as the
    // extended-dynamic-range amount allows.
    if (profiled) image = inSelectedSpace(image, depth, false);
    if (!image) {
        GVLog(QStringLiteral("Could not create the raw image"));
        return nullptr;
    }
    auto document = GVDocumentController::gvshared().makeUntitledDocumentWithCGImage(image);
    if (!document) {
        GVLog(QStringLiteral("Could not create the raw image"));
        return nullptr;
    }
    const QFileInfo file(filter_->path());
    if (!document->layers().empty()) document->layers().front()->setLayerName(file.fileName());
    document->setExifDictionary(filter_->properties());
    // Drops the last suffix alone, so "shot.1.raw" proposes "shot.1". Name and folder are just
    // proposals for the save dialog, and the document has no file path from them.
    document->setProposedSaveFileName(file.completeBaseName());
    document->setProposedSaveDirectoryURL(QUrl::fromLocalFile(file.absolutePath()));
    // Files other programs hand over for editing are saved back where the hand-off says.
    static const char *const handOffFolders[] = {
        "com.kestrelloom.orviaphotoedit.editinorvia", "com.kestrelloom.Orvia6.editinorvia",
        "com.kestrelloom.Orvia7.editinorvia", "com.kestrelloom.Orvia8.editinorvia", "TemporaryItems"};
    const QString path = filter_->path();
    // The names may occur anywhere in the path. A match merely makes the file a candidate: path
    // and type are set when the helper supplies a save address, and otherwise the document stays
    // untitled.
    if (std::any_of(std::begin(handOffFolders), std::end(handOffFolders),
                    [&](const char *folder) { return path.contains(QLatin1String(folder)); })) {
        QString type;
        QUrl saveURL;
        if (GVPhotosEditNewGetSaveFormatForURLAndName(QUrl::fromLocalFile(path), &type, &saveURL)) {
            document->setFilePath(saveURL.toLocalFile());
            document->setFileType(type);
        }
    }
    // Comes after the naming and the metadata, so that undo in the new document cannot step back
    // into its setup.
    document->removeAllUndoActions();
    if (auto windowController = document->windowController()) windowController->showWindow();
    if (!keepWindow) closeDown();
    return document;
}

void GVRawImportController::cancel(QObject *) {
    closeDown();
}

void GVRawImportController::closeDown() {
    if (closed_) return;
    // Set before the window is hidden, so a second cancel or a timer pass that arrives during the
    // hide finds the work over.
    closed_ = true;
    // Tested first, because asking for the window could otherwise build one just to hide it.
    if (isWindowLoaded()) window()->hide();
    GVRemoveOpenObject(static_cast<QObject *>(this));
}
