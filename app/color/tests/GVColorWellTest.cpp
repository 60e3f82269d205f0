#include "color/GVColorWell.h"
#include "ns/UserDefaults.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct RecordingDelegate : GVColorWellDelegate {
    bool answer = true;
    int presses = 0;
    bool gvColorWell(GVColorWell *, QMouseEvent *) override {
        ++presses;
        return answer;
    }
};

struct PickerRecorder {
    int opened = 0;
    PickerRecorder() {
        GVColorWell::setColorPickerHook([this](GVColorWell &, QMouseEvent *) {
            ++opened;
            return true;
        });
    }
    ~PickerRecorder() { GVColorWell::setColorPickerHook(nullptr); }
};

} // namespace

TEST(GVColorWell, TheDelegateIsAskedFirst) {
    GVColorWell well;
    well.resize(44, 23);
    RecordingDelegate delegate;
    PickerRecorder picker;
    well.setGvDelegate(&delegate);
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_EQ(delegate.presses, 1);
    EXPECT_EQ(picker.opened, 0);
    delegate.answer = false;
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_EQ(delegate.presses, 2);
    EXPECT_EQ(picker.opened, 1);
    well.setEnabled(false);
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_EQ(delegate.presses, 2);
}

TEST(GVColorWell, TheSystemPanelPerPreferenceInvertedByCtrl) {
    GVColorWell well;
    well.resize(44, 23);
    PickerRecorder picker;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(false, QStringLiteral("useSystemColorPicker"));
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_EQ(picker.opened, 1);
    EXPECT_FALSE(well.isActive());
    QTest::mouseClick(&well, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(picker.opened, 1);
    EXPECT_TRUE(well.isActive());
    well.deactivate();
    defaults.setBool(true, QStringLiteral("useSystemColorPicker"));
    EXPECT_TRUE(GVColorWell::shouldUseSystemColorPicker(Qt::NoModifier));
    EXPECT_FALSE(GVColorWell::shouldUseSystemColorPicker(Qt::ControlModifier));
    defaults.removeObjectForKey(QStringLiteral("useSystemColorPicker"));
    ns::ColorPanel::sharedColorPanel()->close();
}
