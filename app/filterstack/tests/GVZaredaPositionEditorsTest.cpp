// The position rows of the filter palette: X and Y in user coordinates, the three-coordinate row with
// its Z slider, and the rectangle row, whose top edge is shown from the top with flipped Y.

#include "ZaredaPaletteTestSupport.h"

#include "filterstack/GVZaredaAttributePositionViewController.h"
#include "ns/TextField.h"
#include "ns/UserDefaults.h"

using namespace filterstacktest;
using namespace zaredatest;

namespace {

QVariantMap vectorInput(const QString &display, const QString &type, const ci::CIVector &def) {
    QVariantMap a{{ci::kCIAttributeClass, QStringLiteral("CIVector")},
                  {ci::kCIAttributeDisplayName, display},
                  {ci::kCIAttributeDefault, QVariant::fromValue(def)}};
    if (!type.isEmpty()) a[ci::kCIAttributeType] = type;
    return a;
}

// Turns the flipped-Y preference on for the scope.
struct FlippedY {
    FlippedY() {
        ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("flippedYAxisPenPosition"));
    }
    ~FlippedY() {
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("flippedYAxisPenPosition"));
    }
};

ci::CIVector vectorOf(const std::shared_ptr<GVZaredaFilter> &filter, const QString &key) {
    return filter->valueForKey(key).value<ci::CIVector>();
}

// Types the text into the field and ends the edit with Return, as a person would.
void type(ns::TextField *field, const QString &text) {
    field->beginEditing();
    field->setText(text);
    field->doCommandBySelector(QStringLiteral("insertNewline:"));
    // The event ends, and with it the undo group of the change.
    QCoreApplication::processEvents();
}

struct ZaredaPositionTest : ZaredaPaletteTest {
    void SetUp() override {
        ZaredaPaletteTest::SetUp();
        defineFilter(
            QStringLiteral("GVTestPositions"),
            {{QStringLiteral("inputCenter"),
              vectorInput(QStringLiteral("Center"), ci::kCIAttributeTypePosition,
                          ci::CIVector::vectorWithX(100, 50))},
             {QStringLiteral("inputOffset"), vectorInput(QStringLiteral("Offset"), ci::kCIAttributeTypeOffset,
                                                         ci::CIVector::vectorWithX(3, 4))},
             {QStringLiteral("inputLightPointsAt"),
              vectorInput(QStringLiteral("Light Points At"), QStringLiteral("CIAttributeTypePosition3"),
                          ci::CIVector::vectorWithX(1, 2, 3))},
             {QStringLiteral("inputLightPosition"),
              vectorInput(QStringLiteral("Light Position"), QStringLiteral("CIAttributeTypePosition3"),
                          ci::CIVector::vectorWithX(4, 5, 6))},
             {QStringLiteral("inputRectangle"), [] {
                  QVariantMap a = vectorInput(QStringLiteral("Rectangle"), QString(),
                                              ci::CIVector::vectorWithX(10, 20, 100, 50));
                  a[QStringLiteral("GVInputKeyControllerClassName")] =
                      QStringLiteral("GVZaredaAttributeRectPositionInputKeyController");
                  return a;
              }()}});
    }
    // A new filter with the inputs' own defaults (the canvas defaults would move the centre).
    std::shared_ptr<GVZaredaFilter> addPositions() {
        auto filter = add(QStringLiteral("GVTestPositions"));
        filter->cifilter()->setDefaults();
        palette->reloadStyleChain();
        return filter;
    }
};

TEST_F(ZaredaPositionTest, VectorInputsGetTheirPositionRows) {
    addPositions();
    EXPECT_TRUE(input<GVZaredaAttributePositionViewController>(0, QStringLiteral("inputCenter")));
    EXPECT_TRUE(input<GVZaredaAttributePositionViewController>(0, QStringLiteral("inputOffset")));
    EXPECT_TRUE(input<GVZaredaAttributePosition3ViewController>(0, QStringLiteral("inputLightPointsAt")));
    EXPECT_TRUE(input<GVZaredaAttributeRectPositionInputKeyController>(0, QStringLiteral("inputRectangle")));
    // The second of two position rows in a row overlaps the first by 12 points.
    auto *center = input<GVZaredaAttributePositionViewController>(0, QStringLiteral("inputCenter"));
    auto *offset = input<GVZaredaAttributePositionViewController>(0, QStringLiteral("inputOffset"));
    EXPECT_EQ(offset->view()->maximumHeight(), center->view()->maximumHeight() - 12);
}

TEST_F(ZaredaPositionTest, APositionShowsUserCoordinatesAndStoresInternalOnes) {
    auto filter = addPositions();
    auto *center = input<GVZaredaAttributePositionViewController>(0, QStringLiteral("inputCenter"));
    ASSERT_TRUE(center);
    EXPECT_EQ(center->xPostion()->stringValue(), QStringLiteral("100 px"));
    EXPECT_EQ(center->yPostion()->stringValue(), QStringLiteral("50 px"));
    // Arithmetic typed into a field is evaluated.
    type(center->xPostion(), QStringLiteral("100+20"));
    EXPECT_EQ(vectorOf(filter, QStringLiteral("inputCenter")), ci::CIVector::vectorWithX(120, 50));
    EXPECT_EQ(center->xPostion()->stringValue(), QStringLiteral("120 px"));
    {
        // With Y measured from the top the 600-pixel canvas shows 550; typing 300 stores 300 from the
        // bottom, typing 100 stores 500.
        FlippedY flipped;
        palette->reloadStyleChain();
        center = input<GVZaredaAttributePositionViewController>(0, QStringLiteral("inputCenter"));
        EXPECT_EQ(center->yPostion()->stringValue(), QStringLiteral("550 px"));
        type(center->yPostion(), QStringLiteral("100"));
        EXPECT_EQ(vectorOf(filter, QStringLiteral("inputCenter")), ci::CIVector::vectorWithX(120, 500));
    }
    // Every change is one undo step, and undo shows the earlier value through the observation.
    undo()->undo();
    EXPECT_EQ(vectorOf(filter, QStringLiteral("inputCenter")), ci::CIVector::vectorWithX(120, 50));
    EXPECT_EQ(center->yPostion()->stringValue(), QStringLiteral("50 px"));
}

TEST_F(ZaredaPositionTest, AValueWrittenStraightIntoTheFilterUpdatesBothFields) {
    auto filter = addPositions();
    auto *center = input<GVZaredaAttributePositionViewController>(0, QStringLiteral("inputCenter"));
    ASSERT_TRUE(center);
    // As an on-canvas handle drag writes: straight into the image filter, without the layer.
    filter->cifilter()->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(7, 9)),
                                 QStringLiteral("inputCenter"));
    EXPECT_EQ(center->xPostion()->stringValue(), QStringLiteral("7 px"));
    EXPECT_EQ(center->yPostion()->stringValue(), QStringLiteral("9 px"));
}

TEST_F(ZaredaPositionTest, TheZSliderRangeFollowsTheKeyAndItsValuesAreFloored) {
    auto filter = addPositions();
    auto *pointsAt = input<GVZaredaAttributePosition3ViewController>(0, QStringLiteral("inputLightPointsAt"));
    auto *position = input<GVZaredaAttributePosition3ViewController>(0, QStringLiteral("inputLightPosition"));
    ASSERT_TRUE(pointsAt && position);
    EXPECT_DOUBLE_EQ(pointsAt->zSlider()->maxValue(), 500);
    EXPECT_DOUBLE_EQ(position->zSlider()->maxValue(), 1000);
    EXPECT_EQ(position->zPostionLabel()->text(), QStringLiteral("Light Position Z:"));
    EXPECT_TRUE(position->shouldFloorSliderInputs());
    // The three numbers are shown as stored, whatever the flipped-Y preference.
    FlippedY flipped;
    EXPECT_EQ(position->yPostion()->stringValue(), QStringLiteral("5 px"));
    position->zSlider()->setDoubleValue(12.7);
    position->zSliderDidChange();
    EXPECT_EQ(vectorOf(filter, QStringLiteral("inputLightPosition")), ci::CIVector::vectorWithX(4, 5, 12));
    EXPECT_EQ(position->zPostion()->stringValue(), QStringLiteral("12 px"));
    // The Z field moves the slider too.
    type(position->zPostion(), QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(position->zSlider()->doubleValue(), 40);
    EXPECT_EQ(vectorOf(filter, QStringLiteral("inputLightPosition")), ci::CIVector::vectorWithX(4, 5, 40));
}

TEST_F(ZaredaPositionTest, TheRectangleShowsItsTopEdgeFromTheTopWithFlippedY) {
    auto filter = addPositions();
    auto *rect = input<GVZaredaAttributeRectPositionInputKeyController>(0, QStringLiteral("inputRectangle"));
    ASSERT_TRUE(rect);
    struct Expect {
        const char *x, *y, *w, *h;
    };
    auto expectFields = [&](const Expect &e) {
        EXPECT_EQ(rect->xPostion()->stringValue(), QString::fromUtf8(e.x));
        EXPECT_EQ(rect->yPostion()->stringValue(), QString::fromUtf8(e.y));
        EXPECT_EQ(rect->width()->stringValue(), QString::fromUtf8(e.w));
        EXPECT_EQ(rect->height()->stringValue(), QString::fromUtf8(e.h));
    };
    expectFields({"10 px", "20 px", "100 px", "50 px"});
    FlippedY flipped;
    palette->reloadStyleChain();
    rect = input<GVZaredaAttributeRectPositionInputKeyController>(0, QStringLiteral("inputRectangle"));
    // The top edge lies at 20 + 50 from the bottom of a 600-pixel canvas: 530 from the top.
    expectFields({"10 px", "530 px", "100 px", "50 px"});
    // Moving the top edge to 100 from the top puts the lower edge at 600 − 100 − 50; the size stays.
    type(rect->yPostion(), QStringLiteral("100"));
    EXPECT_EQ(vectorOf(filter, QStringLiteral("inputRectangle")),
              ci::CIVector::vectorWithX(10, 450, 100, 50));
    // A taller rectangle keeps its top edge where it was shown.
    type(rect->height(), QStringLiteral("80"));
    EXPECT_EQ(vectorOf(filter, QStringLiteral("inputRectangle")),
              ci::CIVector::vectorWithX(10, 420, 100, 80));
    expectFields({"10 px", "100 px", "100 px", "80 px"});
}

TEST_F(ZaredaPositionTest, AnUnchangedFieldAddsNoUndoStep) {
    addPositions();
    auto *rect = input<GVZaredaAttributeRectPositionInputKeyController>(0, QStringLiteral("inputRectangle"));
    ASSERT_TRUE(rect);
    const int steps = undo()->undoCount();
    rect->postionDidChangeAction(rect->xPostion());
    endEvent();
    EXPECT_EQ(undo()->undoCount(), steps);
}

} // namespace
