// The smart-export editor on the canvas: loading and saving a layer's settings, the palette, the frame
// and its drags, and the two export buttons. Every file it writes goes through the layers' own smart
// export, which keeps each name inside the chosen folder.

#include "export/GVSmartLayerExportAccessory.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurfaceDrawing.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCursorBubble.h"
#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLPixelFormatter.h"
#include "io/ImageTypes.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "ns/Geometry.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

// Keys of the layer's settings map. Saving the palette writes all but "resolutions", which only
// the scales menu writes.
const QString exportKey = QStringLiteral("export");
const QString nameKey = QStringLiteral("name");
const QString frameKey = QStringLiteral("frame");
const QString qualityKey = QStringLiteral("quality");
const QString resolutionsKey = QStringLiteral("resolutions");

QString stemOf(const QString &name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// Empty both for a name with no dot and for one that ends in a dot.
QString extensionOf(const QString &name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// The types of the format menu, in its order.
struct Format {
    // Shown in the menu as it is, not localized.
    const char *title;
    // Kept as the menu item's data. Lookups go by this value and not by position, so reordering
    // the table changes only how the menu reads.
    const char *type;
};
constexpr Format formats[] = {
    {"PNG", "public.png"},
    {"JPEG", "public.jpeg"},
    {"JPEG-XL", "public.jpeg-xl"},
    {"JPEG2000", "public.jpeg-2000"},
    {"GIF", "com.compuserve.gif"},
    {"TIFF", "public.tiff"},
    {"WebP", "org.webmproject.webp"},
};

// Decides only whether the slider and its label are live. The quality is saved with the settings
// for every format.
bool usesQuality(const QString &type) {
    return type == QLatin1String("public.jpeg") || type == QLatin1String("public.jpeg-2000") ||
           type == QLatin1String("public.jpeg-xl") || type == QLatin1String("org.webmproject.webp");
}

// The one formatter of the four frame fields: whole pixels over the full signed 64-bit range, typed
// arithmetic ("100+20") taken.
const GVPixelFormatter &frameFormatter() {
    // Built on the first call and shared from then on; the lambda lets the limits be set before
    // the object becomes const.
    static const GVPixelFormatter formatter = [] {
        GVPixelFormatter f;
        f.setMinimum(QVariant(std::numeric_limits<qint64>::min()));
        f.setMaximum(QVariant(std::numeric_limits<qint64>::max()));
        return f;
    }();
    return formatter;
}

// The whole number a field shows.
qint64 fieldValue(const QLineEdit *field) {
    // The fields are guarded pointers that turn null once the palette is destroyed, so a missing
    // field reads as 0. When the formatter sets no value the variant stays invalid, and that reads
    // as 0 too.
    if (!field) return 0;
    QVariant value;
    frameFormatter().getObjectValue(&value, field->text().trimmed(), nullptr);
    return value.toLongLong();
}

QRectF wholeRect(const QRectF &rect) {
    return QRectF(std::trunc(rect.x()), std::trunc(rect.y()), std::trunc(rect.width()),
                  std::trunc(rect.height()));
}

} // namespace

std::shared_ptr<GVSmartLayerExportAccessory>
GVSmartLayerExportAccessory::initWithLayer(const std::shared_ptr<GVLayer> &layer, GVCanvas *canvas) {
    // The constructor is private, which rules out make_shared. The shared pointer has to exist
    // before awakeFromNib runs, because that method calls shared_from_this.
    std::shared_ptr<GVSmartLayerExportAccessory> accessory(new GVSmartLayerExportAccessory);
    accessory->GVCanvasAccessoryBase::initWithLayer(layer, canvas);
    // It edits settings only: the layer's own pixels show as they are.
    accessory->setProvidesLayerPreview(false);
    // Creates the controls; awakeFromNib then fills and connects them, so the two calls can't be
    // swapped. No layer values are shown until wasPutInCanvas loads them.
    accessory->loadPaletteView();
    accessory->awakeFromNib();
    if (canvas) {
        canvas->setSurfaceNeedsDisplay();
        canvas->setHideSelection(true);
    }
    return accessory;
}

// The observers go first, so no notification is delivered to a half-destroyed accessory. The
// palette is deleted later and not at once because the last reference may drop inside a signal
// from one of its own buttons, such as Done.
GVSmartLayerExportAccessory::~GVSmartLayerExportAccessory() {
    observers_.clear();
    if (palette_) palette_->deleteLater();
}

void GVSmartLayerExportAccessory::registerWithCanvas() {
    // The maker receives the canvas first and the layer second, the reverse of initWithLayer.
    GVCanvasToolOperations::smartLayerExportAccessoryMaker() =
        [](GVCanvas *canvas, const std::shared_ptr<GVLayer> &layer) -> std::shared_ptr<GVCanvasAccessory> {
        return GVSmartLayerExportAccessory::initWithLayer(layer, canvas);
    };
}

QString GVSmartLayerExportAccessory::localizedName() const {
    return KLLocalizedString("Smart Export");
}

// Null once the palette has been destroyed, even if something other than the accessory deleted it.
QWidget *GVSmartLayerExportAccessory::paletteView() const {
    return palette_;
}

// ---- The palette ----

void GVSmartLayerExportAccessory::loadPaletteView() {
    // Made without a parent. The controls are its children and die with it, and the members
    // pointing to them are guarded pointers that then turn null.
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("smartLayerExportPalette"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    exportButton_ = new QCheckBox(KLLocalizedString("Export this layer"), view);
    exportButton_->setObjectName(QStringLiteral("smartExportEnabled"));
    layout->addWidget(exportButton_);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Raised by the last widget of each row, so a label and its control share a number: name 0,
    // format and scales 1, quality 2, X and Y 3, W and H 4. A new row must keep the increment on
    // its last widget.
    int row = 0;
    nameField_ = new QLineEdit(view);
    nameField_->setObjectName(QStringLiteral("smartExportName"));
    nameField_->setMinimumWidth(150);
    grid->addWidget(new QLabel(KLLocalizedString("Name:"), view), row, 0, Qt::AlignRight);
    grid->addWidget(nameField_, row++, 1, 1, 3);
    exportFormatPopupButton_ = new QComboBox(view);
    exportFormatPopupButton_->setObjectName(QStringLiteral("smartExportFormat"));
    grid->addWidget(new QLabel(KLLocalizedString("Format:"), view), row, 0, Qt::AlignRight);
    grid->addWidget(exportFormatPopupButton_, row, 1);
    exportAutoScalesPopupButton_ = new QToolButton(view);
    exportAutoScalesPopupButton_->setObjectName(QStringLiteral("smartExportScales"));
    exportAutoScalesPopupButton_->setPopupMode(QToolButton::InstantPopup);
    exportAutoScalesPopupButton_->setToolTip(KLLocalizedString("Scales to write"));
    grid->addWidget(exportAutoScalesPopupButton_, row++, 2, 1, 2);
    qualitySlider_ = new QSlider(Qt::Horizontal, view);
    qualitySlider_->setObjectName(QStringLiteral("smartExportQuality"));
    qualityLabel_ = new QLabel(view);
    qualityLabel_->setObjectName(QStringLiteral("smartExportQualityLabel"));
    qualityLabel_->setMinimumWidth(36);
    grid->addWidget(new QLabel(KLLocalizedString("Quality:"), view), row, 0, Qt::AlignRight);
    grid->addWidget(qualitySlider_, row, 1, 1, 2);
    grid->addWidget(qualityLabel_, row++, 3);
    auto field = [view](const QString &name) {
        auto *f = new QLineEdit(view);
        f->setObjectName(name);
        f->setMaximumWidth(70);
        f->setAlignment(Qt::AlignRight);
        return f;
    };
    xField_ = field(QStringLiteral("smartExportX"));
    yField_ = field(QStringLiteral("smartExportY"));
    widthField_ = field(QStringLiteral("smartExportWidth"));
    heightField_ = field(QStringLiteral("smartExportHeight"));
    grid->addWidget(new QLabel(KLLocalizedString("X:"), view), row, 0, Qt::AlignRight);
    grid->addWidget(xField_, row, 1);
    grid->addWidget(new QLabel(KLLocalizedString("Y:"), view), row, 2, Qt::AlignRight);
    grid->addWidget(yField_, row++, 3);
    grid->addWidget(new QLabel(KLLocalizedString("W:"), view), row, 0, Qt::AlignRight);
    grid->addWidget(widthField_, row, 1);
    grid->addWidget(new QLabel(KLLocalizedString("H:"), view), row, 2, Qt::AlignRight);
    grid->addWidget(heightField_, row++, 3);
    layout->addLayout(grid);

    auto *buttons = new QGridLayout;
    buttons->setSpacing(4);
    auto button = [view](const QString &title, const QString &name) {
        auto *b = new QPushButton(title, view);
        b->setObjectName(name);
        return b;
    };
    resetBoundsButton_ = button(KLLocalizedString("Fit to Layer"), QStringLiteral("smartExportFitToLayer"));
    exportActionButton_ = button(KLLocalizedString("Export Now…"), QStringLiteral("smartExportLayerNow"));
    exportAllButton_ = button(KLLocalizedString("Export All…"), QStringLiteral("smartExportAll"));
    doneButton_ = button(KLLocalizedString("Done"), QStringLiteral("smartExportDone"));
    buttons->addWidget(resetBoundsButton_, 0, 0);
    buttons->addWidget(exportActionButton_, 0, 1);
    buttons->addWidget(exportAllButton_, 1, 0);
    buttons->addWidget(doneButton_, 1, 1);
    layout->addLayout(buttons);
    layout->addStretch();
    // awakeFromNib uses this widget as the context of its connections, so they end when the
    // palette is destroyed.
    palette_ = view;
}

void GVSmartLayerExportAccessory::awakeFromNib() {
    // A wider language needs more room for the export button.
    const QStringList languages = QLocale().uiLanguages();
    if (!languages.isEmpty() && languages.front().startsWith(QLatin1String("de")))
        exportActionButton_->setMinimumWidth(96);
    // Each item carries its type identifier as data, which loading searches with findData and the
    // format action reads back.
    for (const Format &format : formats)
        exportFormatPopupButton_->addItem(QString::fromLatin1(format.title),
                                          QString::fromLatin1(format.type));
    // The slider counts thousandths of the stored quality: 0.85 is 850.
    qualitySlider_->setRange(0, 1000);
    qualitySlider_->setTracking(true);
    scalesMenu_ = new QMenu(exportAutoScalesPopupButton_);
    // The item's text does double duty: it is the menu title and the suffix looked for at the end
    // of the file name's stem. Its data is the plain number, 2 for "@2x".
    for (int n = 1; n <= 5; ++n) {
        QAction *item = scalesMenu_->addAction(QStringLiteral("@%1x").arg(n));
        item->setData(n);
        item->setCheckable(true);
    }
    exportAutoScalesPopupButton_->setMenu(scalesMenu_);
    exportAutoScalesPopupButton_->setText(QStringLiteral("@1x"));

    // The handlers hold the accessory weakly. It owns the palette and deletes it in its
    // destructor, so a strong capture in the palette's connections would keep both alive forever.
    // Locking inside a handler keeps the accessory alive until that handler returns.
    std::weak_ptr<GVCanvasAccessory> weak = shared_from_this();
    auto self = [weak] { return std::static_pointer_cast<GVSmartLayerExportAccessory>(weak.lock()); };
    QWidget *view = palette_;
    // activated comes only from the user's choice, not from setCurrentIndex, so loading a layer
    // doesn't rewrite its file name.
    QObject::connect(exportFormatPopupButton_.data(), &QComboBox::activated, view, [self](int index) {
        if (auto a = self()) a->exportFormatDidChange(index);
    });
    // valueChanged also fires when loading sets the slider, hence the test of loading_; without it
    // a half-loaded palette would react.
    QObject::connect(qualitySlider_.data(), &QSlider::valueChanged, view, [self](int) {
        if (auto a = self(); a && !a->loading_) a->qualitySliderDidChange();
    });
    // Checks are worked out afresh at each opening, since the name may have been edited since the
    // last one.
    QObject::connect(scalesMenu_.data(), &QMenu::aboutToShow, view, [self] {
        if (auto a = self()) a->validateScaleItems();
    });
    QObject::connect(scalesMenu_.data(), &QMenu::triggered, view, [self](QAction *item) {
        if (auto a = self()) a->autoScaleExportPopupButtonDidAction(item);
    });
    // clicked isn't sent by setChecked, so the loads and smartLayerExportPassthrough can set the
    // box without starting a save.
    QObject::connect(exportButton_.data(), &QCheckBox::clicked, view, [self] {
        if (auto a = self()) a->updatePropertiesOnLayerAction();
    });
    // editingFinished comes on Return and again when focus leaves. The modified flag, set by
    // typing and not by setText, lets through only real edits. It is cleared before the save
    // because saving can reload the fields, and so that the later loss of focus doesn't save
    // again.
    for (QLineEdit *f :
         {nameField_.data(), xField_.data(), yField_.data(), widthField_.data(), heightField_.data()})
        QObject::connect(f, &QLineEdit::editingFinished, view, [self, f] {
            auto a = self();
            if (!a || a->loading_ || !f->isModified()) return;
            f->setModified(false);
            a->updatePropertiesOnLayerAction();
        });
    auto on = [view, self](QPushButton *b, void (GVSmartLayerExportAccessory::*action)()) {
        QObject::connect(b, &QPushButton::clicked, view, [self, action] {
            if (auto a = self()) ((*a).*action)();
        });
    };
    on(resetBoundsButton_, &GVSmartLayerExportAccessory::resetSmartLayerExportBoundsAction);
    on(exportActionButton_, &GVSmartLayerExportAccessory::smartExportSingleLayerAction);
    on(exportAllButton_, &GVSmartLayerExportAccessory::smartLayerExportPassthrough);
    // Connected apart from the other buttons because this action takes a sender.
    QObject::connect(doneButton_.data(), &QPushButton::clicked, view, [self] {
        if (auto a = self()) a->commitOperationWithSender(nullptr);
    });
}

// ---- Life ----

void GVSmartLayerExportAccessory::wasPutInCanvas(GVCanvas *canvas) {
    GVCanvasAccessoryBase::wasPutInCanvas(canvas);
    std::weak_ptr<GVCanvasAccessory> weak = shared_from_this();
    auto &center = ns::NotificationCenter::defaultCenter();
    // All three notifications lead to the same reload, whether another layer became current or the
    // current one changed. The callbacks hold the accessory weakly, so being registered doesn't
    // keep it alive.
    for (const QString &name : {GVDocumentActiveLayerChangedNotification,
                                QStringLiteral("GVDocumentDidChangeNotification"), GVLayerChangeNotification})
        observers_.emplace_back(
            center, center.addObserver(this, name, nullptr, [weak](const ns::Notification &) {
                if (auto a = std::static_pointer_cast<GVSmartLayerExportAccessory>(weak.lock()))
                    a->selectedLayerDidChange();
            }));
    // Fills the palette for the first time and makes the box. Until then there is no frame to draw
    // or drag.
    loadPropertiesForLayer(currentLayer());
}

void GVSmartLayerExportAccessory::commitOperationWithSender(const void *sender) {
    // Leaving the canvas may drop the last outside reference; this one keeps the object valid
    // until the method returns.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    // The save has to come before the cancel below, which drops the observers and detaches the
    // box.
    savePropertiesForLayer(currentLayer());
    GVCanvasAccessoryBase::commitOperationWithSender(sender);
    cancelOperationWithSender(sender);
}

// Takes nothing back: edits were written to the layer as they were made, so leaving this way keeps
// them.
void GVSmartLayerExportAccessory::cancelOperationWithSender(const void *sender) {
    // Nothing more is loaded or saved once the accessory leaves.
    observers_.clear();
    // The delegate is a plain pointer to this accessory, and a running drag may hold the box
    // longer than the accessory keeps it.
    if (transformingBox_) transformingBox_->setDelegate(nullptr);
    if (GVCanvas *view = canvas()) view->setSurfaceNeedsDisplay();
    GVCanvasAccessoryBase::cancelOperationWithSender(sender);
}

// ---- Settings ----

std::shared_ptr<GVLayer> GVSmartLayerExportAccessory::currentLayer() const {
    auto document = this->document();
    return document ? document->currentLayer() : nullptr;
}

void GVSmartLayerExportAccessory::selectedLayerDidChange() {
    // Loading sets controls and must not start over from within itself. After a cancel, a late
    // notification must not build a new box.
    if (loading_ || alreadyCalledCancel()) return;
    loadPropertiesForLayer(currentLayer());
}

// Tries "$filename$.png", then "$filename$-1.png", "$filename$-2.png" and so on, and returns the
// first name no layer in the document uses. Without a document the first name counts as free.
QString GVSmartLayerExportAccessory::proposedNameForNewLayer() const {
    auto document = this->document();
    auto base = document ? document->baseGroup() : nullptr;
    auto used = [&](const QString &name) { return base && base->firstLayerWithSmartExportName(name); };
    const QString first = QStringLiteral("$filename$.png");
    if (!used(first)) return first;
    for (long n = 1;; ++n) {
        const QString name = QStringLiteral("$filename$-%1.png").arg(n);
        // Ends the search: numbers 1 to 1000 are tested, and if all are taken 1001 is returned
        // untested, after a beep and a log line. A caller can't therefore rely on the name being
        // unique.
        if (n >= 1001) {
            QApplication::beep();
            GVLog(
                QStringLiteral("You've got a lot of smart export names along the likes of $filename$-x.png"));
            return name;
        }
        if (!used(name)) return name;
    }
}

// Fills the palette and makes a new box from the layer's settings. It runs on a layer change and
// also after each save that posts a notification; in that case the layer is the same, nothing is
// saved again, and the round of save, notification and load ends here.
void GVSmartLayerExportAccessory::loadPropertiesForLayer(const std::shared_ptr<GVLayer> &layer) {
    auto previous = previousLayer_.lock();
    // The controls still hold the values of the layer being left, so they are saved before
    // anything below overwrites them. This must also come before loading_ is set, since
    // savePropertiesForLayer does nothing while it is on. A layer that has since been destroyed no
    // longer locks and is skipped.
    if (previous && previous != layer) savePropertiesForLayer(previous);
    previousLayer_ = layer;
    hasPreviousLayer_ = bool(layer);
    const QRectF oldFrame = transformingBox_ ? transformingBox_->transformedFrame() : QRectF();
    // A drag in progress may still hold the old box; without a delegate its further changes no
    // longer reach the palette.
    if (transformingBox_) transformingBox_->setDelegate(nullptr);
    transformingBox_.reset();
    // From here to the end, setting controls must not save. Any new early return has to turn this
    // off again, or later saves would be ignored.
    loading_ = true;
    // No layer gives an empty map, so every control falls to its default.
    const QVariantMap settings = layer ? layer->smartLayerExportSettings() : QVariantMap();

    // Takes the switch as a number or as a boolean: a stored text "true" is 0 as a number but true
    // as a boolean. A missing key means off.
    exportButton_->setChecked(settings.value(exportKey).toInt() != 0 || settings.value(exportKey).toBool());
    exportButton_->setEnabled(bool(layer));

    QString name = settings.value(nameKey).toString();
    // With no stored name, a layer whose own name is already a smart layer name supplies it and
    // shows as exported; any other layer gets a free proposed name. Both only appear in the
    // palette until something saves them.
    if (name.isEmpty() && layer) {
        if (GVLayer::isSmartLayerName(layer->layerName())) {
            name = layer->layerName();
            exportButton_->setChecked(true);
        } else {
            name = proposedNameForNewLayer();
        }
    }
    // Gives the type lookup below an extension to work with: "icon" becomes "icon.png".
    if (!name.isEmpty() && extensionOf(name).isEmpty()) name = QStringLiteral("%1.png").arg(name);

    QString type = ns::TypeIdentifier::typeWithFilenameExtension(extensionOf(name));
    // A type the menu doesn't offer selects PNG there, while the name keeps its extension.
    if (type.isEmpty() || exportFormatPopupButton_->findData(type) < 0) type = io::kTypePNG;
    if (const int index = exportFormatPopupButton_->findData(type); index >= 0)
        exportFormatPopupButton_->setCurrentIndex(index);
    nameField_->setText(name);
    nameField_->setModified(false);
    nameField_->setEnabled(bool(layer));

    // A missing quality counts as full, 1000. Rounding matters because the value was stored in
    // single precision: 0.7 comes back as 0.69999999, which truncation would turn into 699 where
    // 700 was set.
    qualitySlider_->setValue(qRound(settings.value(qualityKey, 1.0).toDouble() * 1000));
    loading_ = false;
    updateQualitySettings();
    loading_ = true;

    auto document = this->document();
    QRectF frame;
    // The frame comes from the stored settings if they have one, then from the layer's own
    // smart-export frame, and last from its opaque frame.
    if (settings.contains(frameKey))
        frame = ns::rectFromString(settings.value(frameKey).toString());
    else if (layer && !layer->getSmartExportFrame(&frame))
        frame = layer->opaqueFrame();
    // A frame without area can't be seen or grabbed, even if it was stored that way. It is
    // replaced by one about two thirds of the canvas each way, centered: on a canvas of 1200 by
    // 900, about 800 by 600.
    if (layer && document && (frame.width() <= 0 || frame.height() <= 0)) {
        const QRectF canvas = document->canvasBounds();
        const QRectF scaled =
            GVIntegralRect(QRectF(0, 0, canvas.width() * 0.666666, canvas.height() * 0.666666));
        frame = GVIntegralRect(GVCenterRectInRect(scaled, canvas));
    }
    if (layer && document) {
        // A new box for each load, so a drag that began on the earlier one can tell that it was
        // replaced. The fields are filled from the box, so it must exist before updateFrameFields
        // is called.
        transformingBox_ = GVCanvasTransformingBox::transformingBoxWithFrame(frame);
        transformingBox_->setDelegate(this);
        transformingBox_->setUndoManager(document->sharedUndoManager());
        transformingBox_->setConstrainToFrame(document->canvasBounds());
        updateFrameFields();
        redrawFrames(oldFrame, frame);
        if (GVCanvas *view = canvas()) view->updateCursors();
    } else {
        // With no box the four fields show zeros.
        updateFrameFields();
    }

    // The scales: checks for "resolutions", the button titled after the name's own scale.
    const QVariantList resolutions = settings.value(resolutionsKey).toList();
    const QString stem = stemOf(name);
    QAction *selected = nullptr;
    for (QAction *item : scalesMenu_->actions()) {
        // Looks for the scale both as a whole number and as a double, since the stored list may
        // hold either.
        item->setChecked(resolutions.contains(item->data()) ||
                         resolutions.contains(QVariant(item->data().toDouble())));
        if (stem.endsWith(item->text())) selected = item;
    }
    if (!selected && !scalesMenu_->actions().isEmpty()) selected = scalesMenu_->actions().front();
    if (selected) exportAutoScalesPopupButton_->setText(selected->text());
    loading_ = false;
}

// Writes what the palette shows into the layer. It does nothing for a null layer or during a load,
// when the controls hold a mix of old and new values.
void GVSmartLayerExportAccessory::savePropertiesForLayer(const std::shared_ptr<GVLayer> &layer) {
    if (!layer || loading_) return;
    // Starts from the settings the layer already has, so keys this method doesn't write,
    // "resolutions" among them, survive.
    QVariantMap settings = layer->smartLayerExportSettings();
    settings.insert(exportKey, exportButton_->isChecked() ? 1 : 0);
    settings.insert(nameKey, nameField_->text());
    // Taken from the fields and not from the box. That is how typing a number moves the frame: the
    // field is saved, the layer's notification reloads the settings, and the load makes a box with
    // the new frame.
    settings.insert(frameKey, ns::stringFromRect(currentFrame()));
    // Slider 850 becomes 0.85, narrowed to single precision and then widened for storage.
    settings.insert(qualityKey, double(float(qualitySlider_->value() / 1000.0)));
    // Stored through the layer, which records undo only when something differs; the notification
    // it posts loads the settings back, which keeps the fields and the box in step.
    layer->setSmartLayerExportSettings(settings);
}

void GVSmartLayerExportAccessory::updatePropertiesOnLayerAction() {
    savePropertiesForLayer(currentLayer());
}

QRectF GVSmartLayerExportAccessory::currentFrame() const {
    return QRectF(double(fieldValue(xField_)), double(fieldValue(yField_)), double(fieldValue(widthField_)),
                  double(fieldValue(heightField_)));
}

// Copies the box's frame into the fields, cut to whole pixels, so a save afterwards stores whole
// numbers even if the box holds fractions.
void GVSmartLayerExportAccessory::updateFrameFields() {
    const QRectF frame = transformingBox_ ? wholeRect(transformingBox_->transformedFrame()) : QRectF();
    // Called both within a load and from drags. Restoring the earlier value, and not plain false,
    // keeps the rest of a load guarded.
    const bool wasLoading = loading_;
    loading_ = true;
    xField_->setText(frameFormatter().stringForObjectValue(frame.x()));
    yField_->setText(frameFormatter().stringForObjectValue(frame.y()));
    widthField_->setText(frameFormatter().stringForObjectValue(frame.width()));
    heightField_->setText(frameFormatter().stringForObjectValue(frame.height()));
    for (QLineEdit *f : {xField_.data(), yField_.data(), widthField_.data(), heightField_.data()})
        f->setModified(false);
    loading_ = wasLoading;
}

// The order counts: the box takes the frame, the fields copy the box, and the save reads the
// fields. Saving before the fields are refreshed would store the old frame.
void GVSmartLayerExportAccessory::setExportFrame(const QRectF &frame) {
    if (!transformingBox_) return;
    transformingBox_->setTransformedFrame(frame);
    updateFrameFields();
    updatePropertiesOnLayerAction();
}

void GVSmartLayerExportAccessory::resetSmartLayerExportBoundsAction() {
    auto layer = currentLayer();
    if (!layer) return;
    // These bounds take in the layer style's expansion, whereas the default frame of a load uses
    // the opaque frame.
    setExportFrame(layer->opaqueBoundsWithLayerStyleExpansion());
}

bool GVSmartLayerExportAccessory::selectAll(GVCanvas *view) {
    auto document = this->document();
    if (!transformingBox_ || !document) return true;
    const QRectF old = transformingBox_->transformedFrame();
    // Changes the box and, below, the fields, but doesn't save by itself as setExportFrame does;
    // the next save, such as the one on leaving the layer, writes the frame.
    transformingBox_->setTransformedFrame(document->canvasBounds());
    redrawFrames(old, transformingBox_->transformedFrame());
    updateFrameFields();
    if (view) view->updateCursors();
    return true;
}

// ---- The palette's actions ----

void GVSmartLayerExportAccessory::exportFormatDidChange(int index) {
    const QString type = exportFormatPopupButton_->itemData(index).toString();
    QString extension = KLExtensionForUTI(type);
    // Second source for the extension when the first lookup knows none for the type.
    if (extension.isEmpty()) extension = GVDocument::exportFileExtensionForType(type);
    QString base = stemOf(nameField_->text());
    // An empty name, or one like ".png", would leave only an extension, so the document's file
    // name stands in: "poster.v2.png" gives "poster.v2".
    if (base.isEmpty())
        if (auto document = this->document(); document && !document->filePath().isEmpty())
            base = QFileInfo(document->filePath()).completeBaseName();
    nameField_->setText(base + QLatin1Char('.') + extension);
    updateQualitySettings();
    // Called directly because setText doesn't mark the field as modified, so editingFinished
    // wouldn't save the new name.
    updatePropertiesOnLayerAction();
}

void GVSmartLayerExportAccessory::qualitySliderDidChange() {
    updateQualitySettings();
    updatePropertiesOnLayerAction();
}

// Only the look of the slider and label changes here, never the slider's value, so going from JPEG
// to PNG and back finds the same quality.
void GVSmartLayerExportAccessory::updateQualitySettings() {
    const bool enabled = usesQuality(exportFormatPopupButton_->currentData().toString());
    qualitySlider_->setEnabled(enabled);
    qualityLabel_->setEnabled(enabled);
    // Whole-number division drops the last digit: 855 shows as "85%", though 0.855 is what gets
    // stored.
    qualityLabel_->setText(enabled ? QStringLiteral("%1%").arg(long(qualitySlider_->value() / 10))
                                   : QString());
}

void GVSmartLayerExportAccessory::autoScaleExportPopupButtonDidAction(QAction *item) {
    if (!item) return;
    // The write at the end can reload the palette from the layer, so a name or frame still being
    // edited is saved first or it would be lost.
    updatePropertiesOnLayerAction();
    auto layer = currentLayer();
    if (!layer) return;
    const double number = item->data().toDouble();
    // The layer's list decides, not the item's check mark, which Qt has already flipped by the
    // time the menu reports the click. With scales 1 and 2, picking 2 leaves 1; picking it again
    // adds it back. Removal takes out repeated entries too.
    QList<double> scales = layer->smartExportResolutions();
    if (scales.contains(number))
        scales.removeAll(number);
    else
        scales.append(number);
    QVariantList list;
    for (double scale : scales)
        list << qint64(scale);
    // Read again after the save above, so the new list joins the values just written and doesn't
    // replace them.
    QVariantMap settings = layer->smartLayerExportSettings();
    settings.insert(resolutionsKey, list);
    layer->setSmartLayerExportSettings(settings);
}

void GVSmartLayerExportAccessory::validateScaleItems() {
    // Uses the text now in the field, so a name typed but not yet saved already counts.
    const QString stem = stemOf(nameField_->text());
    auto layer = currentLayer();
    const QList<double> scales = layer ? layer->smartExportResolutions() : QList<double>();
    for (QAction *item : scalesMenu_->actions()) {
        const int number = item->data().toInt();
        // The scale the name itself stands for is shown checked and can't be turned off: "icon@2x"
        // locks "@2x", and a name without "@" locks "@1x". With "icon@2x" the "@1x" item stays
        // free to choose.
        if (stem.endsWith(item->text()) || (number == 1 && !stem.contains(QLatin1Char('@')))) {
            item->setChecked(true);
            item->setEnabled(false);
        } else {
            item->setChecked(scales.contains(double(number)));
            item->setEnabled(true);
        }
    }
}

void GVSmartLayerExportAccessory::smartLayerExportPassthrough() {
    exportButton_->setChecked(true);
    // Setting the box from code sends no clicked signal, so the save is made here. It precedes the
    // document's command so that the layer already carries the switch when the export runs.
    updatePropertiesOnLayerAction();
    if (auto document = this->document()) document->smartLayerExportAction();
}

void GVSmartLayerExportAccessory::smartExportSingleLayerAction() {
    auto layer = currentLayer();
    auto document = this->document();
    if (!layer || !document) return;
    // The panel waits for the user, and the accessory may leave the canvas meanwhile; this
    // reference keeps it valid for the steps after the panel.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    GVDocument::SavePanelRequest panel;
    panel.title = KLLocalizedString("Export");
    panel.prompt = KLLocalizedString("Export");
    panel.chooseDirectory = true;
    panel.checkBoxTitle = KLLocalizedString("Always export when saving");
    panel.checkBoxState = !document->smartExportFolder().isEmpty();
    // Opens at the document's smart-export folder if one is set, else beside the document's file.
    // An unsaved document leaves the starting folder unset.
    if (!document->smartExportFolder().isEmpty())
        panel.directory = document->smartExportFolder();
    else if (!document->filePath().isEmpty())
        panel.directory = QFileInfo(document->filePath()).absolutePath();
    const QString folder = GVDocument::runSavePanel(panel);
    // No folder, or a path that isn't a directory, ends here with nothing saved and nothing
    // written.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    // Uses the layer found before the panel opened. The save puts pending edits into its settings
    // before its files are written.
    savePropertiesForLayer(layer);
    // The flag is set on a context pushed just for this export and ends with the pop below.
    // Nothing in between may return early, or the pushed context would stay in force.
    GVDrawingContext::push()->setForceSmartLayerExport(true);
    layer->smartLayerExportToURLDirectory(folder);
    GVDrawingContext::pop();
    if (panel.checkBoxState) {
        document->setSmartExportFolder(folder, true);
        // The folder is kept in the file.
        document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    }
}

// ---- The frame on the canvas ----

void GVSmartLayerExportAccessory::redrawFrames(const QRectF &, const QRectF &) {
    // The shaded surround changes with the frame wherever it moves: the whole overlay is redrawn.
    if (GVCanvas *view = canvas()) view->setSurfaceNeedsDisplay();
}

// Keeps the frame from before the change, which transformingBoxDidChange needs as the old area; by
// then the box reports only the new one.
void GVSmartLayerExportAccessory::transformingBoxWillChange(GVCanvasTransformingBox &box) {
    frameBeforeChange_ = box.transformedFrame();
}

// Refreshes the display and the fields but doesn't save. It can run many times in one drag, and
// the layer is written once, at the drag's end.
void GVSmartLayerExportAccessory::transformingBoxDidChange(GVCanvasTransformingBox &box) {
    redrawFrames(frameBeforeChange_.adjusted(-4, -4, 4, 4), box.transformedFrame().adjusted(-4, -4, 4, 4));
    updateFrameFields();
}

void GVSmartLayerExportAccessory::showBubbleForFrame(const QRectF &frame) {
    // Cut to whole pixels in the same way as the fields, so the bubble and the palette agree
    // during a drag.
    const QRectF f = wholeRect(frame);
    lastBubbleText_ = QStringLiteral("x: %1 y: %2\nw: %3 h: %4 px")
                          .arg(qint64(f.x()))
                          .arg(qint64(f.y()))
                          .arg(qint64(f.width()))
                          .arg(qint64(f.height()));
    GVCanvas *view = canvas();
    GVBubleWindowWithTextOverCursor(lastBubbleText_, {{QStringLiteral("leftAlign"), true}},
                                    view ? view->retinaScale() : 1.0);
}

// The caller owns last, and each step moves it on to the frame just drawn, so the next step's old
// area is this step's new one. The bubble follows the dragged box, whereas the fields follow the
// accessory's current box, which may be another one after a reload.
void GVSmartLayerExportAccessory::frameDragStep(const GVCanvasTransformingBox &box, QRectF &last) {
    const QRectF now = box.transformedFrame();
    redrawFrames(last.adjusted(-4, -4, 4, 4), now.adjusted(-4, -4, 4, 4));
    last = now;
    showBubbleForFrame(now);
    updateFrameFields();
}

void GVSmartLayerExportAccessory::frameDragEnded(const std::shared_ptr<GVCanvasTransformingBox> &box,
                                                 GVCanvas *view) {
    GVHideBubbleWindow();
    // The cursor rectangles were laid out for the frame before the drag and are set up again for
    // the new one. The view is null if the canvas was destroyed during the drag.
    if (view) view->updateCursors();
    // Saved unless the layer was reloaded meanwhile (its own box then holds its frame).
    if (box == transformingBox_) {
        updateFrameFields();
        updatePropertiesOnLayerAction();
    }
}

void GVSmartLayerExportAccessory::beginMovingFrameWithEvent(const GVEventPtr &event) {
    GVCanvas *view = canvas();
    if (!view || !event || !transformingBox_) return;
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    // The box may be replaced while the drag runs (a notification reloads the layer): keep this one.
    std::shared_ptr<GVCanvasTransformingBox> box = transformingBox_;
    // Must be matched by the pop after the drag, so no return may be added between them.
    ns::Cursor(QCursor(Qt::ClosedHandCursor)).push();
    const QPointF down = view->canvasLocationFromGVEvent(*event);
    const bool shift = event->modifierFlags() & ns::Event::ShiftKeyMask;
    // The drag handles events in a nested loop, in which the canvas can be destroyed; the guard
    // then passes null to frameDragEnded and not a dead pointer.
    QPointer<GVCanvas> guard(view);
    const GVFrameMoveEventSource source = GVCanvasFrameMoveEventSource(view);
    QRectF last = box->transformedFrame();
    // The callback captures locals by reference, which works because the whole drag runs before
    // this call returns.
    box->trackFrameMove(down, shift, source, [&](const GVFrameMoveEvent &) {
        frameDragStep(*box, last);
        return true;
    });
    ns::Cursor::pop();
    frameDragEnded(box, guard);
}

// Same course as moving the frame, with the same references held for the length of the nested
// loop. The box does the resizing, and each step only brings the display up to date.
void GVSmartLayerExportAccessory::beginMovingKnobWithEvent(int knob, const GVEventPtr &event) {
    GVCanvas *view = canvas();
    if (!view || !event || !transformingBox_) return;
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    std::shared_ptr<GVCanvasTransformingBox> box = transformingBox_;
    QRectF last = box->transformedFrame();
    QPointer<GVCanvas> guard(view);
    box->trackResizeKnob(knob, event, view, [&](const GVTransformKnobEvent &, QPointF) {
        frameDragStep(*box, last);
        return true;
    });
    frameDragEnded(box, guard);
}

void GVSmartLayerExportAccessory::resetCursorRectsInCanvas(GVCanvas *view) {
    GVCanvasAccessoryBase::resetCursorRectsInCanvas(view);
    if (!view || !transformingBox_) return;
    // Points on the view per canvas pixel. With scale 4 and retina scale 2, s is 2; a handle at
    // canvas (100, 50) with a gutter of (10, 10) then lies at (210, 110). The lower limit avoids
    // division by zero.
    const double s = view->scale() / std::max(view->retinaScale(), 1e-6);
    const QPointF g = view->canvasGutterMarginInPts();
    const QRectF f = transformingBox_->transformedFrame();
    // The canvas keeps the callbacks below, which may outlast the accessory, so they hold it
    // weakly and do nothing once it is gone.
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<GVSmartLayerExportAccessory>(weak.lock()); };
    transformingBox_->enumerateHandleLocations([&](int knob, QPointF location) {
        const QPointF p = location * s + g;
        // Corner handles keep this square of 16 points around their location; the edge handles are
        // stretched below.
        QRectF region(p.x() - 8, p.y() - 8, 16, 16);
        if (knob == 2 || knob == 7) {
            // Along the whole horizontal edge, less 6 points at each end; none on a short edge.
            if (f.width() * s < 12) return;
            // setX moves the left edge and keeps the right one, which changes the width, so the
            // width has to be set after it. For a frame 100 points wide centered at 150, the
            // region starts at 106 and is 88 wide, ending at 194.
            region.setX(p.x() - f.width() * s / 2 + 6);
            region.setWidth(f.width() * s - 12);
        } else if (knob == 4 || knob == 5) {
            // The same along a vertical edge. The return leaves only this handle out; the others
            // are still added.
            if (f.height() * s < 12) return;
            region.setY(p.y() - f.height() * s / 2 + 6);
            region.setHeight(f.height() * s - 12);
        }
        view->addViewCursorRect(region, GVCanvasTransformingBox::cursorForKnob(knob, location, f),
                                [self, knob](GVLayerCanvasServices &, const QVariantMap &) {
                                    auto accessory = self();
                                    if (!accessory || !accessory->canvas()) return;
                                    // The event is fetched when the region is used and not when it
                                    // is set up, since the press happens later.
                                    const GVEventPtr event = accessory->canvas()->interaction().regionEvent;
                                    accessory->beginMovingKnobWithEvent(knob, event);
                                    // Asked again because the accessory may have left its canvas
                                    // during the drag.
                                    if (accessory->canvas()) accessory->canvas()->updateCursors();
                                });
    });
    // The inside of the frame moves it. With Option held while the regions are set up, or with an
    // empty frame, this region is left out and only the handles remain.
    if (!KLEventAdditions::optionKeyDown() && f.width() > 0 && f.height() > 0) {
        const QRectF region(f.x() * s + g.x(), f.y() * s + g.y(), f.width() * s, f.height() * s);
        view->addViewCursorRect(region, GVCanvasTransformingBox::openHandCursor(),
                                [self](GVLayerCanvasServices &, const QVariantMap &) {
                                    auto accessory = self();
                                    if (!accessory || !accessory->canvas()) return;
                                    accessory->beginMovingFrameWithEvent(
                                        accessory->canvas()->interaction().regionEvent);
                                });
    }
}

bool GVSmartLayerExportAccessory::drawRect(const QRectF &, GVCanvasSurface &surface, GVCanvas *view) {
    if (!transformingBox_) return true;
    // The setting is a percentage: 40 gives a shade of 0.4. It is read at each drawing, so a
    // change shows with the next redraw.
    const double shade =
        ns::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("cropHUDOpacity")) / 100.0;
    // Draws the whole overlay whatever part was asked for, from the box's exact frame and not the
    // whole numbers in the fields.
    GVDrawCropRectInSurfaceForCanvas(surface, view, false, 1.0, shade, transformingBox_->transformedFrame());
    return true;
}
