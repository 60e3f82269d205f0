// The position rows of the filter palette: X and Y of a position, X, Y and Z of a light's position
// with a Z slider, and the four numbers of a rectangle, all as whole pixels.

#include "filterstack/GVZaredaAttributePositionViewController.h"

#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "document/GVDocument.h"
#include "foundation/GVActionLabel.h"
#include "foundation/KLMeasurementFormatter.h"
#include "layers/GVLayer.h"
#include "ns/Slider.h"
#include "ns/TextField.h"
#include "ns/UserDefaults.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

namespace {

// Builds the rows that edit a filter's vector input as numbers. The editors share one loop:
// loadView builds the fields and hands refresh to observeValue, refresh puts the stored vector
// into the fields, and an edited field invokes postionDidChangeAction, which reads the fields back
// and stores one new vector through writeValue. In the position and rectangle editors refresh and
// the action convert in opposite directions between stored and shown coordinates, so a change to
// one needs the mirrored change in the other. The three-coordinate editor converts nothing and
// routes its slider through the Z field.
constexpr int kRowHeight = 26;

// The fields' formatter: whole pixels shown with their mark ("120 px"), arithmetic accepted, no
// limits. The plain field shows the formatter's display string, so the mark is part of it.
class PixelFieldFormatter : public KLMeasurementFieldFormatter {
public:
    PixelFieldFormatter() {
        setMeasurementFormatter(KLMeasurementFormatter::formatterWithFormat(KLMeasurementFormatter::Pixels));
    }
    QString stringForObjectValue(const QVariant &value) const override {
        return attributedStringForObjectValue(value, {}).string;
    }
};

ns::TextField *makeField(QWidget *parent, QObject *target) {
    auto *field = new ns::TextField(parent);
    // 64 points where the palette has room; narrower before the row would run past the palette's
    // width (and hide the header buttons of every row).
    field->setMinimumWidth(46);
    field->setMaximumWidth(64);
    field->setAlignment(Qt::AlignRight);
    // Each field has its own formatter (the formatter keeps the field's last editing text).
    field->setFormatter(std::make_shared<PixelFieldFormatter>());
    field->setTarget(target);
    // The string names the target's invokable postionDidChangeAction, spelling included.
    // Correcting the spelling here alone would cut the fields off from their handlers.
    field->setAction(QStringLiteral("postionDidChangeAction:"));
    return field;
}

QLabel *makeCaption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

GVActionLabel *makeTitle(QWidget *parent) {
    auto *title = new GVActionLabel(parent);
    title->setFixedWidth(104);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return title;
}

QHBoxLayout *rowLayout(QWidget *row) {
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(22, 1, 8, 1);
    layout->setSpacing(6);
    return layout;
}

// A value that holds no vector gives a default-constructed one, so refresh can read coordinates
// even when the input is unset.
ci::CIVector vectorValue(const QVariant &value) {
    return value.canConvert<ci::CIVector>() ? value.value<ci::CIVector>() : ci::CIVector();
}

// A field's value; the stored number when the field holds none.
double fieldValue(ns::TextField *field) {
    // A field already destroyed, which its QPointer reports as null, counts as 0, as does a value
    // that does not convert to a number.
    return field ? field->objectValue().toDouble() : 0;
}

void show(ns::TextField *field, double value) {
    // A field being typed in is left alone; otherwise a change of the input arriving in mid-edit
    // would replace the half-typed text.
    if (field && !field->isEditing()) field->setObjectValue(value);
}

bool flippedYPreference() {
    return ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("flippedYAxisPenPosition"));
}

} // namespace

// ---- Position ----

void GVZaredaAttributePositionViewController::loadView() {
    auto *row = new QWidget;
    row->setFixedHeight(kRowHeight);
    QHBoxLayout *layout = rowLayout(row);
    attributeTitle_ = makeTitle(row);
    view_ = row;
    GVZaredaAttributeViewController::loadView();
    xPostion_ = makeField(row, this);
    yPostion_ = makeField(row, this);
    layout->addWidget(attributeTitle_);
    layout->addWidget(makeCaption(QStringLiteral("X:"), row));
    layout->addWidget(xPostion_);
    layout->addWidget(makeCaption(QStringLiteral("Y:"), row));
    layout->addWidget(yPostion_);
    layout->addStretch(1);
    observeValue([this](const QVariant &value) { refresh(value); });
    refresh(currentValue());
}

void GVZaredaAttributePositionViewController::refresh(const QVariant &value) {
    auto shown = std::make_shared<const ci::CIVector>(vectorValue(value));
    auto layer = workingLayer();
    // Without a working layer, or with a document that is not a GVDocument, the pointer is null
    // and the stored numbers are shown unconverted.
    if (auto document = std::dynamic_pointer_cast<GVDocument>(layer ? layer->document() : nullptr))
        shown = document->convertVectorToUserCoordinates(shown);
    show(xPostion_, shown->X());
    show(yPostion_, shown->Y());
}

// The way back from refresh: both fields are read whichever was edited, converted to internal
// coordinates under the same condition as in refresh, and stored as one vector. If only one of the
// two methods converted, an edit of X could move Y as well.
void GVZaredaAttributePositionViewController::postionDidChangeAction(QObject *) {
    auto typed = std::make_shared<const ci::CIVector>(
        ci::CIVector::vectorWithX(fieldValue(xPostion_), fieldValue(yPostion_)));
    auto layer = workingLayer();
    if (auto document = std::dynamic_pointer_cast<GVDocument>(layer ? layer->document() : nullptr))
        typed = document->convertVectorToInternalCoordinates(typed);
    writeValue(QVariant::fromValue(*typed));
}

// ---- Three coordinates ----

void GVZaredaAttributePosition3ViewController::loadView() {
    auto *row = new QWidget;
    row->setFixedHeight(2 * kRowHeight);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(22, 1, 8, 1);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    attributeTitle_ = makeTitle(row);
    view_ = row;
    GVZaredaAttributeViewController::loadView();

    zSlider_ = new ns::Slider(row);
    zSlider_->setOrientation(Qt::Horizontal);
    zSlider_->setMinValue(0);
    // The limit holds for the slider only. The Z field has no limits and the action stores the
    // field's number, so 1500 typed there is stored as 1500.
    zSlider_->setMaxValue(attributeKey() == QLatin1String("inputLightPointsAt") ? 500 : 1000);
    // Read after the base loadView, since makeTitle leaves the text empty. One trailing character
    // is cut before " Z:" is added: a title "Position:" gives "Position Z:".
    QString title = attributeTitle_->text();
    title.chop(1);
    zPostionLabel_ = makeCaption(title + QStringLiteral(" Z:"), row);
    zPostionLabel_->setFixedWidth(104);

    xPostion_ = makeField(row, this);
    yPostion_ = makeField(row, this);
    zPostion_ = makeField(row, this);
    auto *xy = new QHBoxLayout;
    xy->setSpacing(6);
    xy->addWidget(makeCaption(QStringLiteral("X:"), row));
    xy->addWidget(xPostion_);
    xy->addWidget(makeCaption(QStringLiteral("Y:"), row));
    xy->addWidget(yPostion_);
    xy->addStretch(1);
    grid->addWidget(attributeTitle_, 0, 0);
    grid->addLayout(xy, 0, 1, 1, 2);
    grid->addWidget(zPostionLabel_, 1, 0);
    grid->addWidget(zSlider_, 1, 1);
    grid->addWidget(zPostion_, 1, 2);
    grid->setColumnStretch(1, 1);

    refresh(currentValue());
    shouldFloorSliderInputs_ = true;
    groupSliderGesture(zSlider_, &dragging_);
    connect(zSlider_, &ns::Slider::userChangedValue, this, [this](double) { zSliderDidChange(); });
    observeValue([this](const QVariant &value) { refresh(value); });
}

void GVZaredaAttributePosition3ViewController::refresh(const QVariant &value) {
    const ci::CIVector v = vectorValue(value);
    show(xPostion_, v.X());
    show(yPostion_, v.Y());
    show(zPostion_, v.Z());
    if (zSlider_) zSlider_->setDoubleValue(v.Z());
}

void GVZaredaAttributePosition3ViewController::postionDidChangeAction(QObject *sender) {
    // A typed Z moves the slider to match. zSliderDidChange passes a null sender, so this branch
    // is skipped when the change came from the slider itself.
    if (sender && sender == zPostion_.data() && zSlider_) zSlider_->setDoubleValue(fieldValue(zPostion_));
    // The coordinates go through single precision before they are stored. Whole numbers up to
    // 16777216 survive unchanged, while a typed 0.1 becomes about 0.1000000015.
    writeValue(QVariant::fromValue(ci::CIVector::vectorWithX(double(float(fieldValue(xPostion_))),
                                                             double(float(fieldValue(yPostion_))),
                                                             double(float(fieldValue(zPostion_))))));
}

void GVZaredaAttributePosition3ViewController::zSliderDidChange(QObject *) {
    if (!zSlider_ || !zPostion_) return;
    double z = zSlider_->doubleValue();
    // Keeps slider input to whole pixels: 249.9 becomes 249.
    if (shouldFloorSliderInputs_) z = std::floor(z);
    // Written directly rather than through show, which skips a field being edited. The action
    // called next takes Z from this field, so a skipped write would store the old number.
    zPostion_->setObjectValue(z);
    postionDidChangeAction(nullptr);
}

// ---- Rectangle ----

void GVZaredaAttributeRectPositionInputKeyController::loadView() {
    auto *row = new QWidget;
    row->setFixedHeight(2 * kRowHeight);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(22, 1, 8, 1);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    attributeTitle_ = makeTitle(row);
    view_ = row;
    GVZaredaAttributeViewController::loadView();
    xPostion_ = makeField(row, this);
    yPostion_ = makeField(row, this);
    width_ = makeField(row, this);
    height_ = makeField(row, this);
    grid->addWidget(attributeTitle_, 0, 0);
    grid->addWidget(makeCaption(QStringLiteral("X:"), row), 0, 1);
    grid->addWidget(xPostion_, 0, 2);
    grid->addWidget(makeCaption(QStringLiteral("Y:"), row), 0, 3);
    grid->addWidget(yPostion_, 0, 4);
    grid->addWidget(makeCaption(QStringLiteral("W:"), row), 1, 1);
    grid->addWidget(width_, 1, 2);
    grid->addWidget(makeCaption(QStringLiteral("H:"), row), 1, 3);
    grid->addWidget(height_, 1, 4);
    // Column 5 stays empty and takes the spare width, which keeps captions and fields packed to
    // the left.
    grid->setColumnStretch(5, 1);
    observeValue([this](const QVariant &value) { refresh(value); });
    refresh(currentValue());
}

// With the flipped-Y preference the rectangle's top edge is shown as its distance from the top of
// the canvas: canvas height − (y + height). Only the shown Y differs; the stored rectangle keeps
// its lower-left origin.
namespace {
// Gives 0 with flipped false when there is no layer or document or the preference is off. Callers
// have to test flipped, not the height.
double canvasHeightIfFlipped(const std::shared_ptr<GVLayer> &layer, bool *flipped) {
    *flipped = false;
    auto document = layer ? layer->document() : nullptr;
    if (!document || !flippedYPreference()) return 0;
    *flipped = true;
    return document->canvasBounds().height();
}
} // namespace

void GVZaredaAttributeRectPositionInputKeyController::refresh(const QVariant &value) {
    const QRectF r = vectorValue(value).rectValue();
    bool flipped = false;
    const double canvasHeight = canvasHeightIfFlipped(workingLayer(), &flipped);
    show(xPostion_, r.x());
    // With a canvas 1000 high, stored y 100 and height 200, the top edge lies at 300, so 1000 −
    // 300 = 700 is shown.
    show(yPostion_, flipped ? canvasHeight - (r.y() + r.height()) : r.y());
    show(width_, r.width());
    show(height_, r.height());
}

void GVZaredaAttributeRectPositionInputKeyController::postionDidChangeAction(QObject *) {
    bool flipped = false;
    const double canvasHeight = canvasHeightIfFlipped(workingLayer(), &flipped);
    const double h = fieldValue(height_);
    const double shownY = fieldValue(yPostion_);
    // Solves the formula in refresh for the stored y: 1000 − 700 − 200 = 100. The height takes
    // part, so changing H from 200 to 300 while Y shows 700 stores y 0: the top edge stays at 300
    // and the bottom edge moves. Without the flip the stored y stays and the top edge moves.
    const QRectF r(fieldValue(xPostion_), flipped ? canvasHeight - shownY - h : shownY, fieldValue(width_),
                   h);
    writeValue(QVariant::fromValue(ci::CIVector::vectorWithRect(r)));
}

void GVRegisterZaredaPositionClasses() {
    using C = GVZaredaAttributeViewController;

    // The name equals what the class's className() returns, so the two strings have to change
    // together. The factory hands ownership of the new editor to its caller.
    C::registerClass(QStringLiteral("GVZaredaAttributePositionViewController"),
                     [](const QVariantMap &a, const QString &k) {
                         return std::unique_ptr<C>(new GVZaredaAttributePositionViewController(a, k));
                     });
    C::registerClass(QStringLiteral("GVZaredaAttributePosition3ViewController"),
                     [](const QVariantMap &a, const QString &k) {
                         return std::unique_ptr<C>(new GVZaredaAttributePosition3ViewController(a, k));
                     });
    C::registerClass(QStringLiteral("GVZaredaAttributeRectPositionInputKeyController"),
                     [](const QVariantMap &a, const QString &k) {
                         return std::unique_ptr<C>(new GVZaredaAttributeRectPositionInputKeyController(a, k));
                     });
}
