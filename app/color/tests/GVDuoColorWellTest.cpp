#include "color/GVDuoColorWell.h"
#include "ns/UserDefaults.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class RecordingOwner : public GVDuoColorWellDelegate {
public:
    std::vector<int> pickers;
    int swaps = 0;
    void colorWellWantsPicker(GVDuoColorWell *, int well, const cg::Color &) override {
        pickers.push_back(well);
    }
    void colorWellWantsSwap() override { ++swaps; }
};

TEST(GVDuoColorWell, AClickOnASwatchFocusesItStoresTheFocusAndAsksForThePicker) {
    GVDuoColorWell well;
    RecordingOwner owner;
    well.setDelegate(&owner);
    well.resize(54, 44);
    well.show();
    QTest::mouseClick(&well, Qt::LeftButton, Qt::NoModifier,
                      well.fillSwatchRect().bottomRight().toPoint() - QPoint(2, 2));
    EXPECT_EQ(well.wellFocusState(), 0);
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey("colorWellFocusState"), 0);
    QTest::mouseClick(&well, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_EQ(well.wellFocusState(), 1);
    EXPECT_EQ(owner.pickers, (std::vector<int>{0, 1}));
    well.swapActiveColorWell();
    EXPECT_EQ(well.wellFocusState(), 0);
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("colorWellFocusState");
}

TEST(GVDuoColorWell, TheActiveColourIsTheFocusedWells) {
    GVDuoColorWell well;
    well.setStrokeColor(cg::Color::rgb(1, 0, 0));
    well.setFillColor(cg::Color::rgb(0, 0, 1));
    well.setWellFocusState(1);
    EXPECT_EQ(well.activeColor(), cg::Color::rgb(1, 0, 0));
    well.setWellFocusState(0);
    well.setActiveColor(cg::Color::rgb(0, 1, 0));
    EXPECT_EQ(well.fillColor(), cg::Color::rgb(0, 1, 0));
    EXPECT_EQ(well.strokeColor(), cg::Color::rgb(1, 0, 0));
}

TEST(GVMiniDuoColorSwap, AReleaseInsideTheSwapCircleAsksForASwap) {
    GVMiniDuoColorSwap swap;
    RecordingOwner owner;
    swap.setDelegate(&owner);
    swap.show();
    QTest::mouseClick(&swap, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(owner.swaps, 1);
    QTest::mousePress(&swap, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QTest::mouseRelease(&swap, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(owner.swaps, 1);
}

} // namespace
