// The colour-profile sheet from the Image menu: it opens on the photo's window, Escape leaves the
// picture as it was, and OK without another choice keeps it too.
#include "Journey.h"

namespace {

class ColourProfileJourney : public Journey {
protected:
    // Image > Color Profile… through the keyboard: the menu bar, three menus to the right, the third item.
    X11Display::Window openProfileSheet() {
        session().key(QStringLiteral("alt"));
        for (int i = 0; i < 3; ++i)
            session().key(QStringLiteral("Right"));
        for (int i = 0; i < 3; ++i)
            session().key(QStringLiteral("Down"));
        session().key(QStringLiteral("Return"));
        return session().waitForActiveWindow(QStringLiteral("^Color Profile$"));
    }
};

constexpr double photoRatio = 4.0 / 3.0;

TEST_F(ColourProfileJourney, TheSheetOpensFromTheImageMenuAndCancelOrOKKeepThePhoto) {
    const QString photo = writeCameraJpeg(QStringLiteral("garden.jpg"), QSize(1600, 1200), 1);
    ASSERT_NE(launchAndWaitForWindow({photo}, QStringLiteral("^garden\\.jpg")).id, 0u);
    ASSERT_TRUE(waitForCentredPhoto(QStringLiteral("^garden\\.jpg"), 1, photoRatio, 0.1, true,
                                    QStringLiteral("opened")));

    X11Display::Window sheet = openProfileSheet();
    ASSERT_NE(sheet.id, 0u) << "Image > Color Profile… showed no sheet: "
                            << session().screenshot(QStringLiteral("no-sheet")).toStdString();
    session().screenshot(QStringLiteral("profile-sheet"));
    session().key(QStringLiteral("Escape"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Color Profile$"))) << "Escape left the sheet open";
    EXPECT_TRUE(
        waitForPhoto(QStringLiteral("^garden\\.jpg"), 1, photoRatio, 0.1, QStringLiteral("cancelled")));

    sheet = openProfileSheet();
    ASSERT_NE(sheet.id, 0u) << "the sheet did not open a second time";
    ASSERT_TRUE(pressReturnIn(sheet)) << "Return did not press OK in the sheet";
    EXPECT_TRUE(waitForPhoto(QStringLiteral("^garden\\.jpg"), 1, photoRatio, 0.1, QStringLiteral("kept")));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
