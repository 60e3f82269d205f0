// The colour row and the switch row of the filter palette.

#include "filterstack/GVZaredaAttributeColorViewController.h"
#include "filterstack/GVZaredaFilterViewController.h"
#include "filterstack/GVZaredaViewController.h"

#include "cg/Color.h"
#include "ci/CIColor.h"
#include "ci/CIFilter.h"
#include "color/GVColorPickerController.h"
#include "foundation/GVActionLabel.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayer.h"
#include "ns/UserDefaults.h"
#include "window/GVToolPaletteController.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace {

// With the 1 pixel margins above and below, 24 pixels remain, which leaves room for the 22 pixel
// colour well.
constexpr int kRowHeight = 26;

// Builds the part both row kinds share and hands the label back through the reference. The row has
// no parent yet, so the caller takes charge of it; the label belongs to the row. Controls added
// afterwards start at x = 132: the 22 margin, the 104 title and the 6 spacing.
QWidget *makeRow(GVActionLabel *&title) {
    auto *row = new QWidget;
    row->setFixedHeight(kRowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(22, 1, 8, 1);
    layout->setSpacing(6);
    title = new GVActionLabel(row);
    title->setFixedWidth(104);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(title);
    return row;
}

// The colour of a stored value as the well shows it; invalid when the value is no colour.
QColor colorOfValue(const QVariant &value) {
    // The type must match exactly, so a string or number that could be converted still counts as
    // no colour.
    if (value.typeId() != qMetaTypeId<ci::CIColor>()) return {};
    const ci::CIColor c = value.value<ci::CIColor>();
    // A colour without a space of its own is read as sRGB, as the conversion to a QColor needs
    // some space to start from.
    const cg::ColorSpaceRef space = c.colorSpace() ? c.colorSpace() : cg::ColorSpace::sRGB();
    const cg::Color color(space, {c.red(), c.green(), c.blue(), c.alpha()});
    return color.isValid() ? color.toQColor() : QColor();
}

QString describe(const QVariant &value) {
    if (value.typeId() == qMetaTypeId<ci::CIColor>())
        return value.value<ci::CIColor>().stringRepresentation();
    return value.isValid() ? value.toString() : QStringLiteral("(null)");
}

} // namespace

// ---- Colour ----

GVZaredaAttributeColorViewController::~GVZaredaAttributeColorViewController() {
    cleanup();
}

// The title and controls are in place before the base class's loadView runs. The stored value is
// shown once by hand, and the observer then keeps the well in step with later changes.
void GVZaredaAttributeColorViewController::loadView() {
    GVActionLabel *title = nullptr;
    view_ = makeRow(title);
    attributeTitle_ = title;
    auto *layout = static_cast<QHBoxLayout *>(view_->layout());
    colorWell_ = new GVZaredaColorWell(view_);
    colorWell_->setFixedSize(44, 22);
    swapColorsButton_ = new QToolButton(view_);
    swapColorsButton_->setText(QStringLiteral("⇅"));
    swapColorsButton_->setToolTip(KLLocalizedString("Swap Colors"));
    layout->addWidget(colorWell_);
    layout->addWidget(swapColorsButton_);
    layout->addStretch(1);
    GVZaredaAttributeViewController::loadView();

    colorWell_->setTarget(this);
    colorWell_->setAction(QStringLiteral("colorDidChange:"));
    colorWell_->setZaredaDelegate(this);
    show(currentValue());
    observeValue([this](const QVariant &value) { show(value); });
    // Hidden until setupSwapBuddy names a partner. That call has to come after this one, because
    // loading the view hides the button again.
    swapColorsButton_->setVisible(false);
    connect(swapColorsButton_, &QToolButton::clicked, this, [this] { swapColorsWithBuddy(); });
}

// A value that is no colour is logged and the well keeps the colour it had.
void GVZaredaAttributeColorViewController::show(const QVariant &value) {
    if (!colorWell_) return;
    const QColor color = colorOfValue(value);
    if (!color.isValid()) {
        GVLog(QStringLiteral("Could not create a color from %1 (%2)").arg(describe(value), attributeKey()));
        return;
    }
    colorWell_->setColor(color);
}

// Gives up the tool palette's colour focus if this row's well holds it, so the palette does not go
// on sending colours to a row that is going away. Another well's focus is left alone. The
// destructor calls this too, so it has to bear running twice.
void GVZaredaAttributeColorViewController::cleanup() {
    GVZaredaAttributeViewController::cleanup();
    GVZaredaViewController *palette =
        filterController() ? filterController()->zaredaViewController() : nullptr;
    GVToolPaletteController *pc = palette ? palette->paletteController() : nullptr;
    if (pc && colorWell_ && pc->focusedColorReceiver() == colorWell_) pc->setFocusedColorReceiver(nullptr);
}

// Turns the well's colour into a filter colour, in the document's space where possible, and stores
// it. The swap button and the picker's callback end here as well, so they share the conversion and
// the refusal handling.
void GVZaredaAttributeColorViewController::colorDidChange(QObject *) {
    if (!colorWell_) return;
    cg::Color color = cg::Color::fromQColor(colorWell_->color());
    auto layer = workingLayer();
    const cg::ColorSpaceRef space = layer && layer->document() ? layer->document()->colorSpace() : nullptr;
    // A filter colour has red, green and blue: only an RGB document space can hold it.
    if (space) {
        const cg::Color converted = color.convertedTo(space);
        // Four components are red, green, blue and alpha. A CMYK space gives five and a gray one
        // two, and then the well's colour stays in the space it came with.
        if (converted.isValid() && converted.numberOfComponents() == 4) color = converted;
    }
    const auto &c = color.components();
    if (c.size() != 4) return;
    writeValue(QVariant::fromValue(ci::CIColor(c[0], c[1], c[2], c[3], color.colorSpace())));
    // A refused change (a locked layer) leaves the well showing the stored colour.
    show(currentValue());
}

// Command reverses the preference. With the system picker preferred, a plain press gives true and
// a Command press false; with it off, the two results change places. The keypad flag is masked out
// first, and Command together with Shift counts as a plain press.
bool GVZaredaAttributeColorViewController::pressUsesColorPanel(Qt::KeyboardModifiers modifiers) {
    const bool onlyCommand = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    const bool system =
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("useSystemColorPicker"));
    return system != onlyCommand;
}

// Decides what a press on the well opens. False means the shared colour panel is to be used, with
// the well made its receiver first; true means the press was dealt with here, even when no picker
// came back.
bool GVZaredaAttributeColorViewController::zaredaColorWell(GVZaredaColorWell *well, QMouseEvent *event) {
    if (!well) return false;
    GVZaredaViewController *palette =
        filterController() ? filterController()->zaredaViewController() : nullptr;
    GVToolPaletteController *pc = palette ? palette->paletteController() : nullptr;
    const Qt::KeyboardModifiers modifiers = event ? event->modifiers() : Qt::KeyboardModifiers();
    if (pressUsesColorPanel(modifiers)) {
        // The shared panel's colours reach the well, whose action writes them.
        if (pc) pc->setFocusedColorReceiver(well);
        return false;
    }
    const cg::Color start = cg::Color::fromQColor(well->color());
    GVColorPickerController *picker = nullptr;
    if (pc) {
        picker = pc->showColorPickerForView(well, 2, start, event);
    } else {
        // Without a tool palette the picker is opened directly, so the colour space has to be
        // found here: the document's, or sRGB when there is no layer, document or space.
        auto layer = workingLayer();
        const cg::ColorSpaceRef space = layer && layer->document() && layer->document()->colorSpace()
                                            ? layer->document()->colorSpace()
                                            : cg::ColorSpace::sRGB();
        picker = GVColorPickerController::showPickerOnView(well, start, space, 8, event);
    }
    if (picker) {
        // The picker can outlive this row, so the callback holds a guarded pointer and does
        // nothing once the row is gone.
        QPointer<GVZaredaAttributeColorViewController> self(this);
        picker->setColorChangeAction([self](GVColorPickerController *, const cg::Color &picked) {
            if (!self || !self->colorWell_ || !picked.isValid()) return;
            self->colorWell_->setColor(picked.toQColor());
            self->colorDidChange(self->colorWell_);
        });
    }
    return true;
}

void GVZaredaAttributeColorViewController::setupSwapBuddy(GVZaredaAttributeColorViewController *buddy) {
    swapBuddy_ = buddy;
    if (swapColorsButton_) swapColorsButton_->setVisible(buddy != nullptr);
}

void GVZaredaAttributeColorViewController::swapColorsWithBuddy(QObject *) {
    GVZaredaAttributeColorViewController *buddy = swapBuddy_;
    if (!buddy || !buddy->colorWell() || !colorWell_) return;
    // This colour is saved before the first well is overwritten. Both wells have their new colours
    // before either is written, so with red here and blue in the buddy, blue is stored first for
    // this row and then red for the buddy.
    const QColor mine = colorWell_->color();
    colorWell_->setColor(buddy->colorWell()->color());
    buddy->colorWell()->setColor(mine);
    colorDidChange(colorWell_);
    if (buddy->colorWell()) buddy->colorDidChange(buddy->colorWell());
}

// ---- Switch ----

void GVZaredaAttributeBooleanViewController::loadView() {
    GVActionLabel *title = nullptr;
    view_ = makeRow(title);
    attributeTitle_ = title;
    checkbox_ = new QCheckBox(view_);
    static_cast<QHBoxLayout *>(view_->layout())->addWidget(checkbox_, 1);
    GVZaredaAttributeViewController::loadView();
    // The check box carries the name; the title keeps its place so the box lines up with the controls
    // of the other rows.
    const QString rowTitle = title->text();
    // Cuts the last character of the title, so "Invert:" would become "Invert". An empty title
    // asks for length -1, for which left returns the whole string, still empty. The text and
    // tooltip must be copied before the title is cleared below.
    checkbox_->setText(rowTitle.left(rowTitle.size() - 1));
    checkbox_->setToolTip(title->toolTip());
    title->setText(QString());
    checkbox_->setChecked(currentValue().toBool());
    observeValue([this](const QVariant &value) {
        if (checkbox_) checkbox_->setChecked(value.toBool());
    });
    // The clicked signal comes from the user and not from setChecked, so updates from the observer
    // do not write the value back.
    connect(checkbox_, &QCheckBox::clicked, this, [this] { checkboxDidChange(checkbox_); });
}

void GVZaredaAttributeBooleanViewController::checkboxDidChange(QObject *) {
    if (!checkbox_) return;
    // The state is stored as the integer 1 or 0, not as a bool; reading it back with toBool
    // accepts either.
    writeValue(checkbox_->isChecked() ? 1 : 0);
    // A refused change (a locked layer) leaves the box showing the stored value.
    checkbox_->setChecked(currentValue().toBool());
}

// Makes both row classes available under their names as strings. Each factory passes on the
// attribute map and key and returns a new row that the caller owns.
void GVRegisterZaredaColorAndSwitchClasses() {
    GVZaredaAttributeViewController::registerClass(
        QStringLiteral("GVZaredaAttributeColorViewController"), [](const QVariantMap &a, const QString &k) {
            return std::unique_ptr<GVZaredaAttributeViewController>(
                new GVZaredaAttributeColorViewController(a, k));
        });
    GVZaredaAttributeViewController::registerClass(
        QStringLiteral("GVZaredaAttributeBooleanViewController"), [](const QVariantMap &a, const QString &k) {
            return std::unique_ptr<GVZaredaAttributeViewController>(
                new GVZaredaAttributeBooleanViewController(a, k));
        });
}
