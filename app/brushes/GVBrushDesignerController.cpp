// The designer's brushes: the nine slot brushes (first-launch settings, then each restored from its
// own preference key), the shown brush that follows the selected tool, the coalesced saving, the
// stroke colour and the brush image.

#include "brushes/GVBrushDesignerController.h"

#include "brushes/GVBrushDesignerWindow.h"

#include "io/ImageSource.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <algorithm>

const QString GVBrushDesignerController::BrushDidChangeNotification =
    QStringLiteral("GVBrushDidChangeChangeNotification");
const QString GVBrushDesignerController::StrokeColorDidChangeNotification =
    QStringLiteral("GVStrokeColorDidChangeNotification");

namespace {

// Created on first use by sharedBrushDesigner and deleted only by the testing reset.
GVBrushDesignerController *sharedDesigner = nullptr;
constexpr int kSaveDelayMs = 2000;

// Turns a setting into display text. Byte arrays are reduced to their length, so embedded data
// does not flood the listing.
QString formatValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    case QMetaType::Double:
        // Seventeen significant digits identify a double exactly, at the price of showing 0.1 as
        // 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    default:
        return value.toString();
    }
}

} // namespace

// Each row gives the tool tag, the slot's property name, its preference key and the word for the
// window title. slotBrushes_ is filled in this order and read by the same index, so the two must
// stay in step.
const std::vector<GVBrushDesignerController::Slot> &GVBrushDesignerController::toolSlots() {
    static const std::vector<Slot> table = {
        {26, "paintBrush", "lastBrushPaint", "Paint"},
        {30, "cloneBrush", "lastBrushClone", "Clone"},
        {29, "burnBrush", "lastBrushBurn", "Burn"},
        {28, "dodgeBrush", "lastBrushDodge", "Dodge"},
        {27, "smudgeBrush", "lastBrushSmudge", "Smudge"},
        {37, "blurBrush", "lastBrushBlur", "Blur"},
        {38, "sharpenBrush", "lastBrushSharpen", "Sharpen"},
        {36, "redEyeBrush", "lastBrushRedEye", "Red Eye"},
        {15, "eraseBrush", "lastBrushErase", "Erase"},
    };
    return table;
}

GVBrushDesignerController *GVBrushDesignerController::sharedBrushDesigner() {
    if (!sharedDesigner) sharedDesigner = new GVBrushDesignerController();
    return sharedDesigner;
}

// Lets a caller ask about the designer without creating it.
bool GVBrushDesignerController::sharedBrushDesignerExists() {
    return sharedDesigner != nullptr;
}

void GVBrushDesignerController::resetSharedBrushDesignerForTesting() {
    if (!sharedDesigner) return;
    // Saving first means a designer created afterwards restores the same brushes, even if the
    // delayed save had not yet run.
    sharedDesigner->saveBrushDefaults();
    delete sharedDesigner;
    sharedDesigner = nullptr;
}

GVBrushDesignerController::GVBrushDesignerController() {
    const ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    for (const Slot &slot : toolSlots()) {
        auto brush = GVBrushState::brush();
        // Updates stay halted while defaults and saved values go in, and are released once the
        // brush is complete.
        brush->setHaltUpdates(true);
        brush->setBrushToolTag(slot.toolTag);
        switch (slot.toolTag) {
        case 29:
        case 28:
            brush->setSoftness(100);
            brush->setOpacity(25);
            break;
        case 27:
            brush->setSoftness(100);
            brush->setSpacing(10);
            brush->setOpacity(100);
            break;
        case 15:
            brush->setCompositeMode(23);
            break;
        default:
            break;
        }
        const QVariantMap saved = defaults.dictionaryForKey(QLatin1String(slot.preferenceKey));
        // Saved settings are loaded after the tool's defaults and so override them. With nothing
        // saved, the defaults above stand.
        if (!saved.isEmpty()) brush->loadDictionaryRep(saved);
        brush->setHaltUpdates(false);
        slotBrushes_.push_back(brush);
    }
    brush_ = paintBrush();

    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { saveBrushDefaults(); });
    // Quitting may come before the delayed save has fired, so the brushes are also written then.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { saveBrushDefaults(); });
    // Listens to every brush, then keeps only notifications from the nine slots; changes to other
    // brushes, such as a loaded preset, do not start a save.
    const ns::ObserverToken token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVBrushState::AttributeDidChangeNotification, nullptr, [this](const ns::Notification &notification) {
            const void *object = notification.object();
            if (std::any_of(slotBrushes_.begin(), slotBrushes_.end(),
                            [object](const GVBrushStatePtr &b) { return b.get() == object; }))
                brushAttributeChanged();
        });
    // The pointer is null on purpose: a shared pointer built with a deleter runs it even then, so
    // releasing observer_ removes the registration whose callback uses this object.
    observer_ = std::shared_ptr<void>(
        nullptr, [token](void *) { ns::NotificationCenter::defaultCenter().removeObserver(token); });
}

GVBrushDesignerController::~GVBrushDesignerController() {
    // The window goes with the designer (it has no parent): its scratch area waits for a replay.
    delete window_.data();
}

void GVBrushDesignerController::brushAttributeChanged() {
    // Coalesced: the brushes are written once the changes have stopped for two seconds.
    saveTimer_.start();
}

GVBrushStatePtr GVBrushDesignerController::brushForToolTag(int tag) const {
    const std::vector<Slot> &table = toolSlots();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].toolTag == tag) return slotBrushes_[i];
    return nullptr;
}

// Null and the brush already shown are ignored without any signal, so code that alters the shown
// brush in place has to announce that itself. brush_ is set before the signals, so listeners read
// the new one.
void GVBrushDesignerController::setBrush(const GVBrushStatePtr &brush) {
    if (!brush || brush == brush_) return;
    brush_ = brush;
    updatePreview();
    emit brushDidChange();
    ns::NotificationCenter::defaultCenter().postNotificationName(BrushDidChangeNotification, this);
}

// The hook has the first say; a negative answer from it means no tool and falls through to the
// stored preference.
int GVBrushDesignerController::selectedToolTag() const {
    if (selectedToolTagHook) {
        const int tag = selectedToolTagHook();
        if (tag >= 0) return tag;
    }
    return int(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("selectedToolTag")));
}

void GVBrushDesignerController::switchBrushToCurrentlySelectedTool() {
    switchBrushToToolTag(selectedToolTag());
}

// A tool without a brush slot leaves the shown brush and the title word as they are.
void GVBrushDesignerController::switchBrushToToolTag(int tag) {
    const std::vector<Slot> &table = toolSlots();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].toolTag != tag) continue;
        // Set before setBrush, so a listener that asks for windowTitle during the signal gets the
        // new word.
        lastTitleWord_ = QLatin1String(table[i].titleWord);
        setBrush(slotBrushes_[i]);
        return;
    }
}

QString GVBrushDesignerController::windowTitle() const {
    return QStringLiteral("Brush Designer (%1)").arg(lastTitleWord_);
}

// Reads four numbers separated by spaces: "1 0 0 0.5" is red at half opacity. A wrong count or a
// part that is not a number gives black.
cg::Color GVBrushDesignerController::drawingColor() const {
    const QStringList parts = ns::UserDefaults::standardUserDefaults()
                                  .stringForKey(QStringLiteral("brushDesignerStrokeColor"))
                                  .split(' ');
    if (parts.size() == 4) {
        bool ok[4];
        const double r = parts[0].toDouble(&ok[0]), g = parts[1].toDouble(&ok[1]),
                     b = parts[2].toDouble(&ok[2]), a = parts[3].toDouble(&ok[3]);
        if (ok[0] && ok[1] && ok[2] && ok[3]) return cg::Color::rgb(r, g, b, a);
    }
    return cg::Color::rgb(0, 0, 0);
}

void GVBrushDesignerController::setDrawingColor(const cg::Color &color) {
    const cg::Color rgb = color.convertedTo(cg::ColorSpace::sRGB());
    const auto &c = rgb.components();
    // Fewer than four components cannot fill the stored format, so the old colour stays and no
    // notification is sent.
    if (c.size() < 4) return;
    ns::UserDefaults::standardUserDefaults().setObject(QStringLiteral("%1 %2 %3 %4")
                                                           .arg(c[0], 0, 'g', 9)
                                                           .arg(c[1], 0, 'g', 9)
                                                           .arg(c[2], 0, 'g', 9)
                                                           .arg(c[3], 0, 'g', 9),
                                                       QStringLiteral("brushDesignerStrokeColor"));
    ns::NotificationCenter::defaultCenter().postNotificationName(StrokeColorDidChangeNotification, this);
}

// Writes all the slots, not only the changed one, and stops the timer first because this write
// already covers any pending one.
void GVBrushDesignerController::saveBrushDefaults() {
    saveTimer_.stop();
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const std::vector<Slot> &table = toolSlots();
    for (size_t i = 0; i < table.size(); ++i)
        defaults.setObject(slotBrushes_[i]->dictionaryRep(), QLatin1String(table[i].preferenceKey));
}

QString GVBrushDesignerController::brushSettingsText() const {
    QStringList lines;
    const QVariantMap d = brush_->dictionaryRepShouldIncludePreviews(false);
    for (auto it = d.constBegin(); it != d.constEnd(); ++it)
        lines << QStringLiteral("%1: %2").arg(it.key(), formatValue(it.value()));
    return lines.join('\n');
}

// Only the first image of the file is used. The status text is written on failure alone and covers
// both an unreadable file and a picture without content.
bool GVBrushDesignerController::loadImageForBrushWithImageAtPath(const QString &path, QString *status) {
    const io::ImageSourceRef source = io::ImageSource::createWithPath(path);
    const cg::ImageRef image = source ? source->createImageAtIndex(0) : nullptr;
    if (!image || !loadCGImageForBrush(image)) {
        if (status) *status = QStringLiteral("Could not read an image from %1").arg(path);
        return false;
    }
    return true;
}

// Trims the picture to its content and gives it to the shown brush. When it returns false the
// brush still has its previous image.
bool GVBrushDesignerController::loadCGImageForBrush(const cg::ImageRef &image) {
    if (!image) return false;
    const QImage picture = image->toQImage(QImage::Format_RGBA8888);
    if (picture.isNull()) return false;
    // The content: pixels that are neither white nor transparent.
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *line = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const uchar *p = line + 4 * x;
            // Alpha below 8 counts as transparent, and a pixel counts as white only if all three
            // channels exceed 247: 248, 250, 255 is blank, but 247, 255, 255 is content.
            const bool blank = p[3] < 8 || (p[0] > 247 && p[1] > 247 && p[2] > 247);
            if (blank) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    // If no pixel counted, right is still -1 and left is still the width, so an entirely blank
    // picture is refused here.
    if (right < left) return false;
    // The bounds are inclusive, hence the added one: left 10 and right 19 give a width of 10.
    const QImage cropped = picture.copy(left, top, right - left + 1, bottom - top + 1);
    const cg::ImageRef brushImage = cg::Image::createFromQImage(cropped, cg::ColorSpace::sRGB());
    if (!brushImage) return false;
    brush_->setOriginalBrushImage(brushImage);
    return true;
}
