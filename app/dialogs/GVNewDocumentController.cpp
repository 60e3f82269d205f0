/*
 * Runs the New Image window: it fills in a starting size, converts sizes as units change, keeps
 * presets and makes the document. width_, height_ and resolution_ hold the numbers in the units
 * named by currentUnitTag_ and currentResolutionUnitTag_; the fields are views of them, and
 * getNewDocumentWidth derives the pixels. Several choices are also stored in the user defaults,
 * which later steps read back, so a change of unit or background has to reach them. loadWindow
 * makes the controls, awakeFromNib fills and binds them, loadPreviousDefaults sets the values, and
 * closeDown ends it all.
 */
#include "dialogs/GVNewDocumentController.h"

#include "dialogs/GVDialogSupport.h"
#include "dialogs/GVMeasurementChange.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVImageHelpers.h"
#include "document/GVNewDocumentSize.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/GVSizeStrings.h"
#include "foundation/GVUnits.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLFolders.h"
#include "foundation/KLNSMenuAdditions.h"
#include "foundation/KLSystemInformation.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Binding.h"
#include "ns/Formatter.h"
#include "ns/PropertyList.h"
#include "ns/Responder.h"
#include "ns/Sheet.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace {

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// Weak pointers, so an entry can turn null when its controller is deleted; openControllers filters
// those out.
QList<QPointer<GVNewDocumentController>> &openList() {
    static QList<QPointer<GVNewDocumentController>> list;
    return list;
}

// Empty by default, in which case makeNewDocument asks the document controller for the document.
GVNewDocumentController::DocumentMaker &documentMaker() {
    static GVNewDocumentController::DocumentMaker maker;
    return maker;
}

// "untitled %d" and "Untitled %d" share one counter over every New Image window.
int nextUntitledNumber() {
    // Counted up before use, so the first number is 1. The count lasts as long as the process.
    static int counter = 0;
    return ++counter;
}

double roundTwoDecimals(double value) {
    return std::nearbyint(value * 100) / 100;
}

// Width and height are in pixels even for paper sizes, and the resolution is per inch. The unit is
// the code in which the size will be shown; newPresetChosen does the conversion.
struct BuiltInPreset {
    const char *name;
    int width, height, resolution, unit;
};

const BuiltInPreset pixelPresets[] = {
    {"800 × 400", 800, 400, 72, 0},
    {"800 × 800", 800, 800, 72, 0},
    {"1024 × 768", 1024, 768, 72, 0},
    {"1200 × 600", 1200, 600, 72, 0},
};
// At 288 per inch the pixels come out as exact paper inches: 2448 / 288 is 8.5 and 3168 / 288 is
// 11.
const BuiltInPreset paperPresets[] = {
    {"U.S. Letter", 2448, 3168, 288, 1},
    {"U.S. Legal", 2448, 4032, 288, 1},
    {"U.S. Tabloid", 3168, 4896, 288, 1},
};
// Shown in centimetres: for A4, 2480 pixels at 300 per inch are 20.997 cm, which newPresetChosen
// rounds to 21.
const BuiltInPreset aPresets[] = {
    {"A3", 3508, 4961, 300, 2},
    {"A4", 2480, 3508, 300, 2},
    {"A5", 1748, 2480, 300, 2},
    {"A6", 1240, 1748, 300, 2},
};
const BuiltInPreset phonePresets[] = {
    {"1080 × 2340, iPhone 12 mini", 1080, 2340, 72, 0},
    {"1170 × 2532, iPhone 12", 1170, 2532, 72, 0},
    {"1170 × 2532, iPhone 12 Pro", 1170, 2532, 72, 0},
    {"1284 × 2778, iPhone 12 Pro Max", 1284, 2778, 72, 0},
    {"1170 × 2532, iPhone 13", 1170, 2532, 72, 0},
    {"1170 × 2532, iPhone 13 Pro", 1170, 2532, 72, 0},
    {"1284 × 2778, iPhone 13 Pro Max", 1284, 2778, 72, 0},
    {"1170 × 2532, iPhone 14", 1170, 2532, 72, 0},
    {"1179 × 2556, iPhone 14 Pro", 1179, 2556, 72, 0},
    {"1290 × 2796, iPhone 14 Pro Max", 1290, 2796, 72, 0},
};

// Goes by the stored type, not by whether the value could be converted, so the text "800" and a
// boolean are both refused.
bool isNumber(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A user record is a dictionary with a name and numeric, finite, positive sizes.
bool isValidRecord(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap record = value.toMap();
    // A name made of spaces alone counts as empty and makes the record invalid.
    if (record.value(QStringLiteral("presetName")).toString().trimmed().isEmpty()) return false;
    for (const char *key : {"width", "height"}) {
        const QVariant number = record.value(QString::fromLatin1(key));
        if (!isNumber(number) || !std::isfinite(number.toDouble()) || number.toDouble() <= 0) return false;
    }
    const QVariant resolution = record.value(QStringLiteral("resolution"));
    return !resolution.isValid() || (isNumber(resolution) && std::isfinite(resolution.toDouble()));
}

} // namespace

// ---- Opening and closing ---------------------------------------------------------------------------

GVNewDocumentController::~GVNewDocumentController() {
    // closeDown removes the filter too; this covers a controller that is deleted without it.
    // Removing a filter that is not installed does nothing.
    qApp->removeEventFilter(this);
}

GVNewDocumentController *GVNewDocumentController::openNewDocumentWindow() {
    auto *controller = new GVNewDocumentController;
    // Asked for first, because the steps below use the fields that belong to the window.
    QWidget *window = controller->window();
    openList().append(controller);
    GVAddOpenObject(static_cast<QObject *>(controller));
    // The window takes its final size before the move, since centring subtracts half of its width
    // and height.
    window->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window->move(available.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    controller->loadPreviousDefaults();
    window->show();
    window->raise();
    window->activateWindow();
    controller->focusFirstField();
    ns::setFloatsWhileApplicationActive(window, true);
    // The window's own key equivalents come before the main menu's.
    qApp->installEventFilter(controller);
    // The tab order once the window has settled.
    QPointer<GVNewDocumentController> guarded(controller);
    KLDispatchAsyncOnMainThreadAfter(
        [guarded] {
            if (!guarded || !guarded->widthField_) return;
            // Each call puts the second widget right after the first, so the calls have to follow
            // the chain: width, height, unit, resolution, resolution unit, depth.
            QWidget::setTabOrder(guarded->widthField_, guarded->heightField_);
            QWidget::setTabOrder(guarded->heightField_, guarded->unitPopup_);
            QWidget::setTabOrder(guarded->unitPopup_, guarded->resolutionField_);
            QWidget::setTabOrder(guarded->resolutionField_, guarded->resolutionUnitPopup_);
            QWidget::setTabOrder(guarded->resolutionUnitPopup_, guarded->imageDepthPopup_);
        },
        0.001);
    return controller;
}

void GVNewDocumentController::focusFirstField() {
    if (!widthField_) return;
    // The first keystrokes land in the width, replacing it.
    widthField_->setFocus(Qt::ActiveWindowFocusReason);
    widthField_->selectAll();
}

QList<GVNewDocumentController *> GVNewDocumentController::openControllers() {
    QList<GVNewDocumentController *> controllers;
    // A controller that has been closed may still exist for a while, so closed_ is tested as well
    // as the pointer.
    for (const auto &controller : openList())
        if (controller && !controller->closed_) controllers.append(controller);
    return controllers;
}

// Reuses the first open window if there is one. Its values are loaded afresh, so a size typed
// there but not yet used is replaced, and the document gets a new untitled number.
GVNewDocumentController *GVNewDocumentController::showNewDocumentController() {
    const auto open = openControllers();
    if (!open.isEmpty()) {
        GVNewDocumentController *controller = open.first();
        QWidget *window = controller->window();
        window->show();
        window->raise();
        window->activateWindow();
        controller->loadPreviousDefaults();
        controller->focusFirstField();
        return controller;
    }
    return openNewDocumentWindow();
}

void GVNewDocumentController::closeAll() {
    // openControllers returns a list of its own, so closeDown can take entries out of the shared
    // list while this loop runs.
    for (GVNewDocumentController *controller : openControllers())
        controller->closeDown();
}

void GVNewDocumentController::setDocumentMakerForTesting(DocumentMaker maker) {
    // Passing an empty maker brings back the normal way of making documents.
    documentMaker() = std::move(maker);
}

void GVNewDocumentController::closeDown() {
    if (closed_) return;
    // Set before the closing steps, so that a second call, for example from hiding the window,
    // returns at once.
    closed_ = true;
    qApp->removeEventFilter(this);
    // Unbound only if awakeFromNib made the binding, which depends on a preference read at that
    // time.
    if (depthBound_) {
        ns::unbind(imageDepthPopup_, QStringLiteral("selectedTag"));
        depthBound_ = false;
    }
    if (isWindowLoaded()) {
        ns::setFloatsWhileApplicationActive(window(), false);
        window()->hide();
    }
    openList().removeAll(QPointer<GVNewDocumentController>(this));
    GVRemoveOpenObject(static_cast<QObject *>(this));
}

bool GVNewDocumentController::eventFilter(QObject *watched, QEvent *event) {
    // The filter sits on the application and so sees the events of all its objects. The widget
    // test has to come before the cast, and the window test below keeps the shortcut from acting
    // in other windows.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isWindowLoaded() && !closed_) {
        auto *widget = static_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be Control alone, apart from the keypad flag, so Control-Shift-S
        // passes through. Returning true ends the event here, so the main menu does not get it as
        // well.
        if (widget->window() == window() && key->key() == Qt::Key_S &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            savePresetAction();
            return true;
        }
    }
    return ns::WindowController::eventFilter(watched, event);
}

// ---- The window --------------------------------------------------------------------------------------

QWidget *GVNewDocumentController::loadWindow() {
    auto *window = new GVSheetWindow(QStringLiteral("GVNewDocumentController"));
    window->onCancel = [this] { closeDown(); };
    window->setWindowTitle(tr("New Image"));

    // The three number fields share this setup. The limits given here hold for any unit;
    // updateFormatters later decides whether fractions are allowed.
    auto makeField = [this, window](const QString &name) {
        auto *field = new KLPaletteNumberTextField(window);
        field->setObjectName(name);
        field->setMinimumWidth(100);
        auto formatter = std::make_shared<ns::NumberFormatter>();
        formatter->setNumberStyle(ns::NumberFormatter::NumberStyle::Decimal);
        formatter->setMinimum(0.0);
        field->setFormatter(formatter);
        field->minFloat = 0;
        field->maxFloat = 1000000;
        return field;
    };
    presetButton_ = new ns::PopUpButton(window);
    widthField_ = makeField(QStringLiteral("widthField"));
    heightField_ = makeField(QStringLiteral("heightField"));
    resolutionField_ = makeField(QStringLiteral("resolutionField"));
    unitPopup_ = new ns::PopUpButton(window);
    resolutionUnitPopup_ = new ns::PopUpButton(window);
    imageDepthPopup_ = new ns::PopUpButton(window);
    backgroundPopup_ = new ns::PopUpButton(window);
    mpField_ = new QLabel(window);
    mpField_->setObjectName(QStringLiteral("mpField"));
    auto *swapButton = new QPushButton(QStringLiteral("⇅"), window);
    swapButton->setToolTip(tr("Swap width and height"));
    swapButton->setFixedWidth(32);
    auto *helpButton = new QPushButton(QStringLiteral("?"), window);
    helpButton->setFixedWidth(28);
    helpButton->setToolTip(tr("About image depth and bit depth"));
    cancelButton_ = new QPushButton(tr("Cancel"), window);
    clipboardButton_ = new QPushButton(tr("From Clipboard"), window);
    createButton_ = new QPushButton(tr("Create"), window);
    createButton_->setDefault(true);
    debugButton_ = new QPushButton(QStringLiteral("fsdebug"), window);
    // The preference is read once, while the window is being built.
    debugButton_->setVisible(defaults().boolForKey(QStringLiteral("showDebugMenu")));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Preset:"), window), 0, 0, Qt::AlignRight);
    grid->addWidget(presetButton_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(tr("Width:"), window), 1, 0, Qt::AlignRight);
    grid->addWidget(widthField_, 1, 1);
    grid->addWidget(swapButton, 1, 2, 2, 1, Qt::AlignVCenter);
    grid->addWidget(unitPopup_, 1, 3, 2, 1, Qt::AlignVCenter);
    grid->addWidget(new QLabel(tr("Height:"), window), 2, 0, Qt::AlignRight);
    grid->addWidget(heightField_, 2, 1);
    grid->addWidget(new QLabel(tr("Resolution:"), window), 3, 0, Qt::AlignRight);
    grid->addWidget(resolutionField_, 3, 1);
    grid->addWidget(resolutionUnitPopup_, 3, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Depth:"), window), 4, 0, Qt::AlignRight);
    grid->addWidget(imageDepthPopup_, 4, 1);
    grid->addWidget(helpButton, 4, 2);
    grid->addWidget(new QLabel(tr("Background:"), window), 5, 0, Qt::AlignRight);
    grid->addWidget(backgroundPopup_, 5, 1);
    grid->addWidget(mpField_, 6, 1, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(debugButton_);
    buttons->addWidget(clipboardButton_);
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(createButton_);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // The preset-name sheet.
    presetSheet_ = new GVSheetWindow(QStringLiteral("presetSheet"));
    // Cancelling the name sheet closes the sheet and leaves the main window open.
    presetSheet_->onCancel = [this] { closePresetSheet(); };
    presetNameField_ = new QLineEdit(presetSheet_);
    auto *sheetOK = new QPushButton(tr("Save"), presetSheet_);
    sheetOK->setDefault(true);
    auto *sheetCancel = new QPushButton(tr("Cancel"), presetSheet_);
    auto *sheetLayout = new QVBoxLayout(presetSheet_);
    sheetLayout->addWidget(new QLabel(tr("Preset name:"), presetSheet_));
    sheetLayout->addWidget(presetNameField_);
    auto *sheetButtons = new QHBoxLayout;
    sheetButtons->addStretch();
    sheetButtons->addWidget(sheetCancel);
    sheetButtons->addWidget(sheetOK);
    sheetLayout->addLayout(sheetButtons);
    connect(sheetOK, &QPushButton::clicked, this, [this] { confirmPresetSheet(); });
    connect(sheetCancel, &QPushButton::clicked, this, [this] { closePresetSheet(); });
    // The sheet is made without a parent widget, so its deletion is tied to that of the main
    // window.
    connect(window, &QObject::destroyed, presetSheet_, &QObject::deleteLater);

    connect(swapButton, &QPushButton::clicked, this, [this] { swapWidthAndHeightAction(); });
    connect(helpButton, &QPushButton::clicked, this, [this] { showBitDepthHelp(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { closeDown(); });
    connect(clipboardButton_, &QPushButton::clicked, this, [this] { makeNewDocumentFromClipboard(); });
    connect(createButton_, &QPushButton::clicked, this, [this] { makeNewDocument(); });
    connect(debugButton_, &QPushButton::clicked, this, [this] { fsdebug(); });
    // Two signals serve each field. editingFinished, on Return or loss of focus, goes through the
    // setter and rewrites the text in its final format; textEdited, on each keystroke, stores the
    // value and refreshes the pixel text.
    connect(widthField_, &QLineEdit::editingFinished, this, [this] { setWidth(widthField_->doubleValue()); });
    connect(widthField_, &QLineEdit::textEdited, this, [this] { widthFieldEdited(); });
    connect(heightField_, &QLineEdit::editingFinished, this,
            [this] { setHeight(heightField_->doubleValue()); });
    connect(resolutionField_, &QLineEdit::editingFinished, this,
            [this] { setResolution(resolutionField_->doubleValue()); });
    // Takes the value from the text as it stands and hands it on without touching the field, so
    // the cursor and half-typed text stay. Text that the formatter refuses leaves the last value
    // in force.
    auto liveValue = [](KLPaletteNumberTextField *field, const std::function<void(double)> &set) {
        QVariant value;
        auto formatter = field->formatter();
        if (formatter && formatter->getObjectValue(&value, field->text(), nullptr) &&
            std::isfinite(value.toDouble()))
            set(value.toDouble());
    };
    connect(heightField_, &QLineEdit::textEdited, this, [this, liveValue] {
        liveValue(heightField_, [this](double v) {
            height_ = v;
            updateMPField();
        });
    });
    connect(resolutionField_, &QLineEdit::textEdited, this, [this, liveValue] {
        liveValue(resolutionField_, [this](double v) {
            // A 0 typed on the way to another number is passed over, and the pixel text keeps
            // using the last positive resolution.
            if (v <= 0) return;
            resolution_ = v;
            updateMPField();
        });
    });
    return window;
}

void GVNewDocumentController::awakeFromNib() {
    KLLocalizeObject(window());
    // The tags are the bits per channel themselves; makeNewDocument turns the selected tag into
    // the bit depth mode.
    imageDepthPopup_->addItemWithTitle(tr("8 bpc"))->setTag(8);
    imageDepthPopup_->addItemWithTitle(tr("16 bpc (Deep Color)"))->setTag(16);
    imageDepthPopup_->addItemWithTitle(tr("32 bpc (Really Deep Color)"))->setTag(32);
    imageDepthPopup_->selectItemWithTag(8);
    // 8 is the choice unless the user wants the last depth remembered. The items and their tags
    // exist before the binding, because it selects by tag.
    if (defaults().boolForKey(QStringLiteral("rememberLastNewDocumentBPC"))) {
        ns::bind(imageDepthPopup_, QStringLiteral("selectedTag"),
                 &ns::UserDefaultsController::sharedUserDefaultsController(),
                 QStringLiteral("values.lastNewDocumentBPC"));
        depthBound_ = true;
    }

    resolutionUnitPopup_->addItemWithTitle(tr("Pixels per inch"))->setTag(0);
    resolutionUnitPopup_->addItemWithTitle(tr("Pixels per cm"))->setTag(1);
    // A stored value other than 1 falls back to pixels per inch.
    currentResolutionUnitTag_ = defaults().integerForKey(QStringLiteral("lastDPIUnitTag")) == 1 ? 1 : 0;
    resolutionUnitPopup_->selectItemWithTag(currentResolutionUnitTag_);
    connect(resolutionUnitPopup_, &ns::PopUpButton::activated, this, [this] { changeDPIUnitAction(); });

    unitPopup_->addItemWithTitle(tr("Pixels"))->setTag(0);
    unitPopup_->addItemWithTitle(tr("Inches"))->setTag(1);
    unitPopup_->addItemWithTitle(tr("Centimeters"))->setTag(2);
    // An unknown stored unit shows pixels and leaves the preference alone.
    currentUnitTag_ = int(GVSupportedSizeUnit(defaults().integerForKey(QStringLiteral("rulerUnitsTag"))));
    unitPopup_->selectItemWithTag(currentUnitTag_);
    // The new unit goes into the defaults first. sizeUnitsDidChangeAction then compares the popup
    // with currentUnitTag_, which still holds the old unit and tells it what to convert from.
    connect(unitPopup_, &ns::PopUpButton::activated, this, [this] {
        defaults().setInteger(unitPopup_->selectedTag(), QStringLiteral("rulerUnitsTag"));
        sizeUnitsDidChangeAction();
    });

    backgroundPopup_->addItemWithTitle(tr("White"))->setTag(0);
    backgroundPopup_->addItemWithTitle(tr("Black"))->setTag(1);
    backgroundPopup_->addItemWithTitle(tr("Transparent"))->setTag(2);
    // This popup is bound whatever the preferences say, so the default always carries the present
    // background. makeNewDocument and savePresetWithName read the default and not the popup.
    ns::bind(backgroundPopup_, QStringLiteral("selectedTag"),
             &ns::UserDefaultsController::sharedUserDefaultsController(),
             QStringLiteral("values.lastDocumentBackgroundColorTag"));

    connect(presetButton_, &ns::PopUpButton::activated, this, [this](ns::MenuItem *item) {
        // Save Preset is an ordinary entry of the popup and would stay as its title, so the first
        // entry is selected again before the sheet opens.
        if (item && item->actionName() == QLatin1String("savePresetAction:")) {
            presetButton_->selectItemAtIndex(0);
            savePresetAction();
            return;
        }
        newPresetChosen(item);
    });
    loadPresets();
    updateImageOnPasteboard();
    clipboardButton_->setEnabled(hasImageOnPasteboard_);
    // Comes after both unit tags have been set, since they decide about fractions.
    updateFormatters();
}

// ---- Values ------------------------------------------------------------------------------------------

double GVNewDocumentController::pixelsPerInch() const {
    // 100 per centimetre gives 254 per inch; a value per inch passes unchanged.
    return currentResolutionUnitTag_ == 1 ? resolution_ * 2.54 : resolution_;
}

void GVNewDocumentController::setWidth(double width) {
    // The member is set even when the field does not exist yet; syncFields or a later setter can
    // show it.
    width_ = width;
    if (widthField_) widthField_->setDoubleValue(width);
    updateMPField();
}

void GVNewDocumentController::setHeight(double height) {
    height_ = height;
    if (heightField_) heightField_->setDoubleValue(height);
    updateMPField();
}

void GVNewDocumentController::setResolution(double resolution) {
    // A resolution of zero or less would make every conversion infinite: the last good one stays.
    if (std::isfinite(resolution) && resolution > 0) resolution_ = resolution;
    if (resolutionField_) resolutionField_->setDoubleValue(resolution);
    updateMPField();
}

// Writes the three members into the fields without changing them. The fields must exist, which is
// why loadPreviousDefaults tests widthField_ before calling it.
void GVNewDocumentController::syncFields() {
    widthField_->setDoubleValue(width_);
    heightField_->setDoubleValue(height_);
    resolutionField_->setDoubleValue(resolution_);
}

void GVNewDocumentController::widthFieldEdited() {
    // "1920x1080" (or with "×" or "X") sets both sides.
    QString text = widthField_->text();
    // Both other signs become a small x, so the pattern needs a single separator.
    text.replace(QChar(0x00D7), QLatin1Char('x')).replace(QLatin1Char('X'), QLatin1Char('x'));
    // The first number may be empty and the second needs a digit: "x1080" sets the height alone,
    // while "1920x" does not match and goes on to the plain number below. The end is not anchored,
    // so text after the second number does no harm to the match.
    static const QRegularExpression pair(
        QStringLiteral("^\\s*([0-9]*\\.?[0-9]*)\\s*x\\s*([0-9]*\\.?[0-9]+)"));
    const QRegularExpressionMatch match = pair.match(text);
    if (match.hasMatch()) {
        bool ok = false;
        const double height = match.captured(2).toDouble(&ok);
        if (ok && height > 0) {
            const double width = match.captured(1).toDouble(&ok);
            // width_ is set directly, because setWidth would rewrite the field in which the user
            // is still typing the pair. setHeight may write its own field and also refreshes the
            // pixel text, so "1920x108" already shows a height of 108.
            if (ok && width > 0) width_ = width;
            setHeight(height);
            return;
        }
    }
    QVariant value;
    if (widthField_->formatter() &&
        widthField_->formatter()->getObjectValue(&value, widthField_->text(), nullptr) &&
        std::isfinite(value.toDouble())) {
        width_ = value.toDouble();
        updateMPField();
    }
}

void GVNewDocumentController::loadPreviousDefaults() {
    const QVariant lastResolution = defaults().objectForKey(QStringLiteral("lastResolution"));
    resolution_ = lastResolution.isValid() ? lastResolution.toDouble() : 72;
    // A stored zero, negative or non-finite resolution would spoil the divisions below, so 72
    // takes its place.
    if (!std::isfinite(resolution_) || resolution_ <= 0) resolution_ = 72;
    // The suggested size is the starting point, and an image on the clipboard takes precedence if
    // its size is not empty.
    QSizeF pixels = GVBestSizeForNewDocument();
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    if (clipboard && GVHasImageOnPasteboard(clipboard)) {
        const QSizeF size = GVSizeOfImageOnPasteboard(clipboard);
        if (!size.isEmpty()) pixels = size;
    }
    const unsigned long unit = GVSupportedSizeUnit(defaults().integerForKey(QStringLiteral("rulerUnitsTag")));
    currentUnitTag_ = int(unit);
    if (unitPopup_) unitPopup_->selectItemWithTag(currentUnitTag_);
    // Uses the resolution just loaded together with the resolution unit already chosen. 3508
    // pixels at 300 per inch become 11.69 inches or 29.70 cm.
    const double ppi = pixelsPerInch();
    if (unit == GVUnitInches) {
        width_ = pixels.width() / ppi;
        height_ = pixels.height() / ppi;
    } else if (unit == GVUnitCentimeters) {
        width_ = pixels.width() / (ppi / 2.54);
        height_ = pixels.height() / (ppi / 2.54);
    } else {
        width_ = pixels.width();
        height_ = pixels.height();
    }
    documentName_ = QStringLiteral("untitled %1").arg(nextUntitledNumber());
    if (widthField_) {
        // The formatters must know the unit before the values are written; with whole numbers
        // still in force, 11.69 inches would be shown without its fraction.
        updateFormatters();
        syncFields();
    }
    updateMPField();
}

void GVNewDocumentController::updateFormatters() {
    // Inches and centimetres allow two decimals and a step multiplier of 0.25; pixels are whole
    // and step by 1.
    const bool fractions = currentUnitTag_ == 1 || currentUnitTag_ == 2;
    for (KLPaletteNumberTextField *field : {widthField_.data(), heightField_.data()}) {
        // The cast result is used without a test: the fields have to keep the ns::NumberFormatter
        // that loadWindow gave them.
        auto formatter = std::dynamic_pointer_cast<ns::NumberFormatter>(field->formatter());
        formatter->setAllowsFloats(fractions);
        formatter->setMaximumFractionDigits(fractions ? 2 : 0);
        field->stepSizeMultiplier = fractions ? 0.25 : 1;
    }
    auto formatter = std::dynamic_pointer_cast<ns::NumberFormatter>(resolutionField_->formatter());
    // A whole number per inch is seldom whole per centimetre, 300 being 118.11, so that unit gets
    // two decimals.
    const bool perCentimetre = currentResolutionUnitTag_ == 1;
    formatter->setAllowsFloats(perCentimetre);
    formatter->setMaximumFractionDigits(perCentimetre ? 2 : 0);
    resolutionField_->stepSizeMultiplier = perCentimetre ? 0.25 : 1;
}

void GVNewDocumentController::sizeUnitsDidChangeAction() {
    const int unit = int(unitPopup_->selectedTag());
    // Choosing the same unit again must not convert the values a second time.
    if (unit == currentUnitTag_) return;
    const double ppi = pixelsPerInch();
    const double ppcm = ppi / 2.54;
    const int from = currentUnitTag_;
    // The new tag is set before updateFormatters, which reads it; the old one lives on in from for
    // the conversion.
    currentUnitTag_ = unit;
    updateFormatters();
    double w = width_, h = height_;
    // Centimetres to pixels is the one conversion that rounds here: 21 cm at 300 per inch is
    // 2480.3 and becomes 2480. The others keep the full value in the members, even where the field
    // shows fewer digits, so that going back does not lose anything to the display.
    if (from == 2 && unit == 0) {
        w = std::nearbyint(w * ppcm);
        h = std::nearbyint(h * ppcm);
    } else if (from == 2 && unit == 1) {
        w /= 2.54;
        h /= 2.54;
    } else if (from == 1 && unit == 0) {
        w *= ppi;
        h *= ppi;
    } else if (from == 1 && unit == 2) {
        w *= 2.54;
        h *= 2.54;
    } else if (from == 0 && unit == 1) {
        w /= ppi;
        h /= ppi;
    } else if (from == 0 && unit == 2) {
        w /= ppcm;
        h /= ppcm;
    }
    width_ = w;
    height_ = h;
    syncFields();
    updateMPField();
}

void GVNewDocumentController::changeDPIUnitAction() {
    const int unit = int(resolutionUnitPopup_->selectedTag());
    if (unit == currentResolutionUnitTag_) return;
    // Converted by the old tag before the new one is stored: 300 per inch becomes 118.11 per
    // centimetre. The size needs no change, since the resolution is the same one in another unit.
    resolution_ = currentResolutionUnitTag_ == 1 ? resolution_ * 2.54 : resolution_ / 2.54;
    currentResolutionUnitTag_ = unit;
    // awakeFromNib reads this back the next time a window is built.
    defaults().setInteger(unit, QStringLiteral("lastDPIUnitTag"));
    updateFormatters();
    syncFields();
    updateMPField();
}

void GVNewDocumentController::swapWidthAndHeightAction() {
    // The members already hold what is being typed, thanks to the textEdited handlers, so swapping
    // them and rewriting the fields is enough.
    std::swap(width_, height_);
    syncFields();
    updateMPField();
}

void GVNewDocumentController::getNewDocumentWidth(qint64 *width, qint64 *height) const {
    // The resolution has to be per the same unit as the size. It is converted in the two mixed
    // cases alone: 29.7 cm at 300 per inch uses 118.11 per centimetre and gives 3508 pixels, and
    // 8.5 inches at 100 per centimetre uses 254 and gives 2159.
    double perUnit = resolution_;
    if (currentUnitTag_ == 2 && currentResolutionUnitTag_ == 0) perUnit = resolution_ / 2.54;
    if (currentUnitTag_ == 1 && currentResolutionUnitTag_ == 1) perUnit = resolution_ * 2.54;
    const unsigned long unit = static_cast<unsigned long>(currentUnitTag_);
    // Either pointer may be null when the caller wants one side only.
    if (width) *width = GVUnitToPixel(unit, width_, perUnit);
    if (height) *height = GVUnitToPixel(unit, height_, perUnit);
}

void GVNewDocumentController::updateMPField() {
    // The setters also run while there is no window, and then there is no text to refresh.
    if (!mpField_) return;
    qint64 width = 0, height = 0;
    getNewDocumentWidth(&width, &height);
    mpField_->setText(GVPixelSizeText(width, height));
}

void GVNewDocumentController::updateImageOnPasteboard() {
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    hasImageOnPasteboard_ = clipboard && GVHasImageOnPasteboard(clipboard);
    // With no image there, and if clipboard reading is allowed, text that begins with https also
    // enables the button. The text is looked at and nothing is fetched here.
    if (!hasImageOnPasteboard_ && GVShouldTryToReadClipboard() && clipboard && clipboard->hasText())
        hasImageOnPasteboard_ = clipboard->text().startsWith(QLatin1String("https"));
}

// ---- Presets -----------------------------------------------------------------------------------------

QString GVNewDocumentController::userPrestsLocation() const {
    return QDir(KLApplicationSupportFolder()).filePath(QStringLiteral("New Image Presets.plist"));
}

QVariantList GVNewDocumentController::userPresets() {
    const QString path = userPrestsLocation();
    // A file that does not exist, or one that holds something other than a list, gives no presets.
    // Inside a list, records that fail isValidRecord are left out one by one, so a bad entry does
    // not hide the others.
    if (!QFileInfo::exists(path)) return {};
    const QVariant list = ns::PropertyList::propertyListWithContentsOfFile(path);
    if (list.typeId() != QMetaType::QVariantList) return {};
    QVariantList records;
    for (const QVariant &record : list.toList())
        if (isValidRecord(record)) records.append(record);
    return records;
}

void GVNewDocumentController::writeUserPresets(QVariantList presets) {
    const QString path = userPrestsLocation();
    // A file that exists but cannot be read would be overwritten: it goes aside first, so that the
    // presets it holds are not lost.
    if (QFileInfo::exists(path) &&
        ns::PropertyList::propertyListWithContentsOfFile(path).typeId() != QMetaType::QVariantList) {
        QString aside = path + QStringLiteral(".unreadable");
        // Looks for a free name, so that an earlier file put aside is not replaced: ".unreadable"
        // first, then ".unreadable 2", ".unreadable 3" and so on.
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = path + QStringLiteral(".unreadable %1").arg(n);
        if (QFile::rename(path, aside))
            GVLog(QStringLiteral("The presets file could not be read; it was moved to %1").arg(aside));
        else
            GVLog(QStringLiteral("The presets file could not be read nor moved aside: %1").arg(path));
    }
    // The order is fixed when writing, without regard to case, so the menu lists the user's
    // presets as they stand in the file: "apple" comes before "Banana".
    std::sort(presets.begin(), presets.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap()
                   .value(QStringLiteral("presetName"))
                   .toString()
                   .compare(b.toMap().value(QStringLiteral("presetName")).toString(), Qt::CaseInsensitive) <
               0;
    });
    ns::Error error;
    // A failed write is logged and not reported to the caller.
    if (!ns::PropertyList::writePropertyList(presets, path, ns::PropertyList::Format::XML, &error))
        GVLog(QStringLiteral("Could not write the presets: %1").arg(error.localizedDescription()));
}

void GVNewDocumentController::addPresetFromDictionary(const QVariantMap &record) {
    ns::MenuItem *item =
        presetButton_->addItemWithTitle(record.value(QStringLiteral("presetName")).toString());
    // The whole record travels with the menu item, and newPresetChosen and hasPresetWithName read
    // it from there rather than from the file.
    item->setRepresentedObject(record);
}

// A record made here has neither a resolution unit nor a depth. newPresetChosen reads that as
// pixels per inch and 8 bits per channel.
void GVNewDocumentController::addPresetWithName(const QString &name, double resolution, double width,
                                                double height, int unit, bool isSystem, int background) {
    addPresetFromDictionary({{QStringLiteral("presetName"), name},
                             {QStringLiteral("resolution"), resolution},
                             {QStringLiteral("width"), width},
                             {QStringLiteral("height"), height},
                             {QStringLiteral("unitTag"), unit},
                             {QStringLiteral("systemPreset"), isSystem},
                             {QStringLiteral("background"), background}});
}

void GVNewDocumentController::loadPresets() {
    // The menu is rebuilt from nothing, so the method can run again after a preset was saved or
    // deleted.
    presetButton_->removeAllItems();
    // This first entry carries no record, so choosing it changes nothing; it also serves as the
    // resting title of the popup.
    presetButton_->addItemWithTitle(tr("Choose a Preset"));
    auto separator = [this] { presetButton_->popUpMenu()->addItem(ns::MenuItem::separatorItem()); };
    const QVariantList user = userPresets();
    for (const QVariant &record : user)
        addPresetFromDictionary(record.toMap());
    if (!user.isEmpty()) separator();
    for (const auto &p : pixelPresets)
        addPresetWithName(QString::fromUtf8(p.name), p.resolution, p.width, p.height, p.unit, true, 2);
    int displayNumber = 1;
    for (const GVScreenInfo &screen : GVScreens()) {
        // The frame times the scale gives the real pixels: a frame of 1440 × 900 at scale 2 is
        // offered as 2880 × 1800.
        const int width = int(screen.frame.width() * screen.backingScale);
        const int height = int(screen.frame.height() * screen.backingScale);
        // Counted up before use, so the displays next to the main one are named from 2 on.
        const QString which = screen.isMain ? tr("Main Display") : tr("Display %1").arg(++displayNumber);
        const QString title =
            QStringLiteral("%1 × %2, ").arg(width).arg(height) + tr("Display Resolution (%1)").arg(which);
        addPresetWithName(title, 72, width, height, 0, true, 2);
    }
    separator();
    for (const auto &p : paperPresets)
        addPresetWithName(QString::fromUtf8(p.name), p.resolution, p.width, p.height, p.unit, true, 2);
    separator();
    for (const auto &p : aPresets)
        addPresetWithName(QString::fromUtf8(p.name), p.resolution, p.width, p.height, p.unit, true, 2);
    separator();
    for (const auto &p : phonePresets)
        addPresetWithName(QString::fromUtf8(p.name), p.resolution, p.width, p.height, p.unit, true, 2);
    separator();
    ns::MenuItem *save = presetButton_->addItemWithTitle(tr("Save Preset…"));
    // The activated handler knows this entry by its action name and opens the sheet instead of
    // applying a preset.
    save->setActionName(QStringLiteral("savePresetAction:"));
    save->setTarget(this);
    save->setKeyEquivalent(QStringLiteral("s"));
    presetButton_->selectItemAtIndex(0);
}

bool GVNewDocumentController::hasPresetWithName(const QString &name, bool *isSystemPreset) const {
    if (isSystemPreset) *isSystemPreset = false;
    // Names are compared in lower case, so "poster" finds "Poster". The user's presets stand first
    // in the menu, and the search ends at the first match.
    const QString lower = name.toLower();
    for (ns::MenuItem *item : presetButton_->popUpMenu()->items()) {
        if (item->isSeparatorItem() || item->title().toLower() != lower) continue;
        if (isSystemPreset)
            *isSystemPreset =
                item->representedObject().toMap().value(QStringLiteral("systemPreset")).toBool();
        return true;
    }
    return false;
}

// Takes out the first record with the name, whatever its case, and writes the file; without a
// match the file is not touched. The menu is left as it was, so the caller runs loadPresets
// afterwards.
void GVNewDocumentController::removePresetWithName(const QString &name) {
    QVariantList presets = userPresets();
    const QString lower = name.toLower();
    for (int i = 0; i < presets.size(); ++i) {
        if (presets[i].toMap().value(QStringLiteral("presetName")).toString().toLower() != lower) continue;
        presets.removeAt(i);
        writeUserPresets(presets);
        return;
    }
}

void GVNewDocumentController::savePresetWithName(const QString &name) {
    QVariantList presets = userPresets();
    const QString lower = name.toLower();
    // Records with the same name go first, whatever their case, so that saving replaces: storing
    // "Poster" over "poster" leaves one entry.
    presets.erase(
        std::remove_if(presets.begin(), presets.end(),
                       [&lower](const QVariant &record) {
                           return record.toMap().value(QStringLiteral("presetName")).toString().toLower() ==
                                  lower;
                       }),
        presets.end());
    // The resolution is kept as the real number it is, so that re-applying the preset gives the
    // same pixel size.
    presets.append(QVariantMap{{QStringLiteral("presetName"), name},
                               {QStringLiteral("resolution"), resolution_},
                               {QStringLiteral("width"), width_},
                               {QStringLiteral("height"), height_},
                               {QStringLiteral("background"),
                                defaults().integerForKey(QStringLiteral("lastDocumentBackgroundColorTag"))},
                               {QStringLiteral("unitTag"), qint64(currentUnitTag_)},
                               {QStringLiteral("resolutionUnitTag"), qint64(currentResolutionUnitTag_)},
                               {QStringLiteral("imageDepth"), imageDepthPopup_->selectedTag()}});
    // The order matters: loadPresets reads the file just written, and the new entry can be
    // selected only after the menu has been rebuilt.
    writeUserPresets(presets);
    loadPresets();
    presetButton_->selectItemWithTitle(name);
}

void GVNewDocumentController::newPresetChosen(ns::MenuItem *item) {
    if (!item) return;
    const QVariantMap record = item->representedObject().toMap();
    // The title entry has no record, so the present values stay.
    if (record.isEmpty()) return;
    const bool system = record.value(QStringLiteral("systemPreset")).toBool();
    const QString name = record.value(QStringLiteral("presetName")).toString();
    // With Option held, choosing one of the user's presets offers to delete it instead of applying
    // it, and either answer ends here. Built-in presets ignore the key and are applied as usual. A
    // result of 1 means the first button.
    if (KLEventAdditions::onlyOptionKeyDown() && !system) {
        if (GVRunAlertPanel(tr("Delete Preset?"), tr("Would you like to delete the preset “%1”?").arg(name),
                            tr("Delete"), tr("Cancel")) == 1) {
            removePresetWithName(name);
            loadPresets();
        }
        return;
    }
    const int unit = int(GVSupportedSizeUnit(record.value(QStringLiteral("unitTag")).toLongLong()));
    const int resolutionUnit = record.value(QStringLiteral("resolutionUnitTag")).toLongLong() == 1 ? 1 : 0;
    currentUnitTag_ = unit;
    unitPopup_->selectItemWithTag(unit);
    // Selecting by tag in code does not go through the activated handler, so the default is
    // written here as well.
    defaults().setInteger(unit, QStringLiteral("rulerUnitsTag"));
    currentResolutionUnitTag_ = resolutionUnit;
    resolutionUnitPopup_->selectItemWithTag(resolutionUnit);
    const QVariant depth = record.value(QStringLiteral("imageDepth"));
    // A record without a depth goes to 8 bits per channel.
    imageDepthPopup_->selectItemWithTag(depth.isValid() ? depth.toLongLong() : 8);
    double width = record.value(QStringLiteral("width")).toDouble();
    double height = record.value(QStringLiteral("height")).toDouble();
    double resolution = record.value(QStringLiteral("resolution")).toDouble();
    // Built-in sizes are in pixels and are turned into the unit to be shown: 3508 / (300 / 2.54)
    // is 29.70 cm. The user's presets already hold values in their own unit and are taken as they
    // are, without rounding.
    if (system && unit != 0) {
        const double perUnit = unit == 2 ? resolution / 2.54 : resolution;
        width = roundTwoDecimals(width / perUnit);
        height = roundTwoDecimals(height / perUnit);
        resolution = roundTwoDecimals(resolutionUnit == 1 ? resolution / 2.54 : resolution);
    }
    // Set up for the new units before syncFields writes the numbers.
    updateFormatters();
    resolution_ = resolution;
    width_ = width;
    height_ = height;
    syncFields();
    // Writing the default is enough for the background, because its popup is bound to that key.
    defaults().setInteger(record.value(QStringLiteral("background")).toLongLong(),
                          QStringLiteral("lastDocumentBackgroundColorTag"));
    updateMPField();
}

QWidget *GVNewDocumentController::presetSheet() const {
    return presetSheet_;
}

void GVNewDocumentController::savePresetAction(QObject *) {
    // A sheet that already hangs on a window is left alone, so pressing the shortcut twice does
    // not open it again or clear the name.
    if (!presetSheet_ || ns::sheetParent(presetSheet_)) return;
    presetNameField_->clear();
    QPointer<GVNewDocumentController> guarded(this);
    // Runs after the sheet has ended, when the controller may be gone, hence the guarded pointer.
    // The name is tested again here, so an empty one or that of a built-in preset is not saved,
    // however the sheet came to end with OK.
    ns::beginSheet(window(), presetSheet_, [guarded](int code) {
        if (!guarded || code != ns::ModalResponseOK) return;
        const QString name = guarded->presetNameField_->text().trimmed();
        bool system = false;
        if (name.isEmpty() || (guarded->hasPresetWithName(name, &system) && system)) return;
        guarded->savePresetWithName(name);
    });
}

// Asks its questions while the sheet is still open: an empty name, a built-in name or a refused
// replacement returns without ending it, and the user can type another name. Ending with OK leads
// to the saving step in savePresetAction.
void GVNewDocumentController::confirmPresetSheet() {
    const QString name = presetNameField_->text().trimmed();
    if (name.isEmpty()) return;
    bool system = false;
    if (hasPresetWithName(name, &system)) {
        if (system) {
            GVRunAlertPanel(tr("Sorry"),
                            tr("The preset “%1” is an Orvia preset, and can not be replaced.").arg(name),
                            tr("OK"));
            return;
        }
        if (GVRunAlertPanel(tr("Sorry"),
                            tr("The preset “%1” already exists.  Would you like to replace it?").arg(name),
                            tr("Replace"), tr("Cancel")) != 1)
            return;
    }
    ns::endSheet(presetSheet_, ns::ModalResponseOK);
}

void GVNewDocumentController::closePresetSheet() {
    // Puts the popup back on its title, as no preset was chosen.
    presetButton_->selectItemAtIndex(0);
    ns::endSheet(presetSheet_, ns::ModalResponseCancel);
}

// ---- Making the image ----------------------------------------------------------------------------------

std::shared_ptr<GVDocument> GVNewDocumentController::makeNewDocument() {
    if (documentName_.trimmed().isEmpty())
        documentName_ = QStringLiteral("Untitled %1").arg(nextUntitledNumber());
    // A value being typed counts.
    for (KLPaletteNumberTextField *field :
         {widthField_.data(), heightField_.data(), resolutionField_.data()}) {
        // Only the field with the focus can hold a value that has not been through
        // editingFinished. A value that is not finite leaves the member as it was.
        if (!field || !field->hasFocus()) continue;
        const double value = field->doubleValue();
        if (!std::isfinite(value)) continue;
        // A width text with a separator is a pair such as "1920x1080", which widthFieldEdited has
        // already taken apart, so it is not read as one number here.
        if (field == widthField_ &&
            !widthField_->text().contains(QRegularExpression(QStringLiteral("[xX×]"))))
            width_ = value;
        else if (field == heightField_)
            height_ = value;
        else if (field == resolutionField_)
            resolution_ = value;
    }
    qint64 width = 0, height = 0;
    getNewDocumentWidth(&width, &height);
    if (width <= 0 || height <= 0) {
        GVRunAlertPanel(
            tr("Sorry"),
            tr("Sorry, but you must put in a width or height greater than zero for a new document"));
        return nullptr;
    }
    // Both sides are positive by now, so the casts keep their values. The user may still decline,
    // and the window then stays open with nothing stored.
    if (!GVShouldContinueWithMakingImageWithPixelCount(std::uint64_t(width) * std::uint64_t(height)))
        return nullptr;
    const QString size = GVSizeString(QSizeF(double(width), double(height)));
    // This key lives only while the document is being made: it is removed on failure and again
    // once the window is shown, so it does not act on a later document. The other three stay as
    // the remembered last values.
    defaults().setObject(size, QStringLiteral("directSize"));
    defaults().setObject(documentName_, QStringLiteral("lastDocumentName"));
    defaults().setObject(resolution_, QStringLiteral("lastResolution"));
    defaults().setObject(size, QStringLiteral("lastNewDocumentSize"));

    GVDocumentController &controller = GVDocumentController::gvshared();
    ns::Error error;
    // The maker set for testing, if there is one, stands in for the document controller.
    std::shared_ptr<GVDocument> document =
        documentMaker() ? documentMaker()(controller.defaultType(), &error)
                        : controller.makeUntitledDocumentOfType(controller.defaultType(), &error);
    if (!document) {
        // Nothing was made: the error shows and the window stays.
        defaults().removeObjectForKey(QStringLiteral("directSize"));
        GVRunAlertPanel(tr("Sorry"), error.isNull() ? tr("The new image could not be made.")
                                                    : error.localizedDescription());
        return nullptr;
    }
    controller.addDocument(document);
    document->setBitDepthMode(GVBitDepthModeForBitDepth(imageDepthPopup_->selectedTag()));
    // The document takes pixels per inch whatever the window shows, so 100 per centimetre is
    // stored as 254.
    const double dpi = pixelsPerInch();
    document->setDpi(QSizeF(dpi, dpi));
    // The first layer with the chosen background.
    if (document->baseGroup() && document->baseGroup()->layers().empty()) {
        // Reached only when the base group has no layers yet, so a document that comes with
        // content keeps it as it is.
        auto layer = GVBitmapLayer::layerWithSize(document->canvasSize(), document);
        layer->setLayerName(QStringLiteral("%1 1").arg(tr("Bitmap Layer")));
        const qint64 background = defaults().integerForKey(QStringLiteral("lastDocumentBackgroundColorTag"));
        // 0 fills with white and 1 with black; with any other value, such as 2 for transparent,
        // the layer is not filled.
        if (background == 0) layer->fillWithColor(Qt::white, false);
        if (background == 1) layer->fillWithColor(Qt::black, false);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
    }
    document->makeWindowControllers();
    // Filling and adding the layer may count as edits. Clearing the change count and the undo
    // stack after the setup makes the image start unchanged, with no undo step that would take its
    // first layer away.
    document->updateChangeCount(ns::Document::ChangeType::ChangeCleared);
    if (document->undoManager()) document->undoManager()->removeAllActions();
    if (auto window = document->windowController()) window->showWindow();
    defaults().removeObjectForKey(QStringLiteral("directSize"));
    // Closed only after success; the earlier returns leave the window open with its values.
    closeDown();
    return document;
}

void GVNewDocumentController::makeNewDocumentFromClipboard() {
    // The application delegate does the work, and the sizes entered in this window are not used.
    GVAppDelegate::makeNewDocumentFromClipboard();
    closeDown();
}

void GVNewDocumentController::showBitDepthHelp() {
    // With a delegate of another class the button does nothing.
    if (auto *delegate = qobject_cast<GVAppDelegate *>(ns::applicationDelegate()))
        delegate->openHelpFor(QStringLiteral("image_depth_and_bit_depth"));
}

void GVNewDocumentController::fsdebug() {
    try {
        // The size model is tested first; a mismatch arrives as an exception and ends the run. The
        // table below then tests this window's own conversions.
        GVMeasurementChange::testUnitConversions();
    } catch (const std::logic_error &failure) {
        GVLog(QString::fromStdString(failure.what()));
        GVRunAlertPanel(QStringLiteral("Conversion failure"),
                        QStringLiteral("Run in debug mode to find out where."));
        return;
    }
    // One row gives the size and its unit, the resolution with its unit, the unit to change to,
    // the size expected there, and the pixels that must come out afterwards.
    struct Case {
        double width, height;
        int from, resolutionUnit;
        double resolution;
        int to;
        double expectedWidth, expectedHeight;
        qint64 pixelWidth, pixelHeight;
    };
    // In the first row 3508 × 4961 pixels at 300 per inch go to centimetres, should read about
    // 29.7 × 42, and must still come to 3508 × 4961 pixels.
    const Case cases[] = {
        {3508, 4961, 0, 0, 300, 2, 29.7, 42, 3508, 4961},
        {3508, 4961, 0, 1, 100, 2, 35.1, 49.6, 3508, 4961},
        {3508, 4961, 0, 0, 300, 1, 11.693, 16.537, 3508, 4961},
        {3508, 4961, 0, 1, 100, 1, 13.811, 19.531, 3508, 4961},
        {8.5, 11, 1, 0, 300, 0, 2550, 3300, 2550, 3300},
        {8.5, 14, 1, 1, 100, 0, 2159, 3556, 2159, 3556},
        {8.5, 11, 1, 0, 300, 2, 21.59, 27.94, 2550, 3300},
        {8.5, 14, 1, 1, 100, 2, 21.59, 35.56, 2159, 3556},
        {29.7, 42, 2, 0, 300, 0, 3508, 4961, 3508, 4961},
        {29.7, 42, 2, 1, 100, 0, 2970, 4200, 2970, 4200},
        {29.7, 32, 2, 0, 300, 1, 11.693, 12.598, 3508, 3780},
        {23.7, 12.4, 2, 1, 100, 1, 9.331, 4.882, 2370, 1240},
        {1440, 900, 0, 0, 300, 2, 12.19, 7.62, 1440, 900},
        {1400, 900, 0, 0, 300, 2, 11.85, 7.62, 1400, 900},
    };
    bool failed = false;
    for (const Case &c : cases) {
        defaults().setInteger(c.from, QStringLiteral("rulerUnitsTag"));
        // The start unit goes straight into the member, while the popup is moved on to the target
        // below. sizeUnitsDidChangeAction converts because the two differ, and it is called by
        // hand since selecting by tag does not trigger it.
        currentUnitTag_ = c.from;
        unitPopup_->selectItemWithTag(c.from);
        currentResolutionUnitTag_ = c.resolutionUnit;
        resolutionUnitPopup_->selectItemWithTag(c.resolutionUnit);
        resolution_ = c.resolution;
        width_ = c.width;
        height_ = c.height;
        defaults().setInteger(c.to, QStringLiteral("rulerUnitsTag"));
        unitPopup_->selectItemWithTag(c.to);
        sizeUnitsDidChangeAction();
        // Pixel results have to match almost exactly. For inches and centimetres 0.1 is allowed,
        // as the expected sizes are rounded: 3508 pixels at 100 per centimetre are 35.08, and the
        // table says 35.1.
        const double tolerance = c.to == 0 ? 1.1920928955078125e-07 : 0.1;
        qint64 w = 0, h = 0;
        getNewDocumentWidth(&w, &h);
        if (std::fabs(width_ - c.expectedWidth) > tolerance ||
            std::fabs(height_ - c.expectedHeight) > tolerance || w != c.pixelWidth || h != c.pixelHeight)
            failed = true;
    }
    // The loop leaves the last case in the members, and the fields and the pixel text are brought
    // in line with it: 1400 × 900 pixels, shown as 11.85 × 7.62 cm.
    syncFields();
    updateMPField();
    if (failed)
        GVRunAlertPanel(QStringLiteral("Conversion failure"),
                        QStringLiteral("Run in debug mode to find out where."));
}
