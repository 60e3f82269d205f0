/*
 * Renders controls into images and compares sampled pixels with the colours of the light
 * appearance, then drives the same controls with synthetic mouse and drag events. Each drawing
 * case builds its own ButtonWindow, sets the state and renders, so nothing carries over between
 * cases. One sample point lies on the icon and the other on the surrounding outline, which
 * separates the icon tint from the background fill. The drop test shares one delegate between two
 * button classes and counts its calls.
 */
#include "ControlsTestSupport.h"
#include "foundation/GVPaletteHighlightButton.h"
#include "foundation/GVTemplateImageButton.h"

#include <QApplication>
#include <QCursor>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

using namespace controlstest;

namespace {

// A 10 × 10 opaque template icon.
QImage icon() {
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// Members are built in order and destroyed in reverse, so the appearance is set before the widgets
// exist and outlives them. The window is the button's parent and deletes it.
struct ButtonWindow {
    AppearanceScope light;
    QWidget window;
    GVPaletteHighlightButton *button = new GVPaletteHighlightButton(&window);
    ButtonWindow() {
        window.setGeometry(50, 50, 60, 40);
        button->setGeometry(0, 0, 30, 30);
        button->setImage(icon());
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

// With the 10 pixel icon centred in the 30 pixel button it covers 10 to 20, so x 15 hits it and x
// 3 misses it.
const QPoint kCentre(15, 15);
const QPoint kOutline(3, 15); // inside the outline, outside the icon

QColor greyIcon() {
    return white(0.22);
}

} // namespace

TEST(GVPaletteHighlightButton, DrawsTheStateItIsIn) {
    const QColor accent(0, 122, 255);
    const QColor widgetBackground = white(0.93);
    struct Case {
        const char *name;
        bool selected, enabled, drawHoverBorder;
        double highlightT;
        QColor centre, outline;
    };
    // Selection outranks the highlight, and disabling removes the hover fill but not the accent of
    // a selected button; it only changes the icon grey.
    const Case cases[] = {
        {"selected: accent fill, white icon", true, true, true, 0, Qt::white, accent},
        {"selected whatever the highlight", true, true, true, 1, Qt::white, accent},
        {"disabled: no hover highlight", false, false, true, 1, white(0.6), Qt::transparent},
        {"disabled and selected: the disabled icon on the accent", true, false, true, 0, white(0.6), accent},
        {"hovered", false, true, true, 1, greyIcon(), widgetBackground},
        {"no hover border: only the icon", false, true, false, 1, greyIcon(), Qt::transparent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ButtonWindow w;
        w.button->setSelected(c.selected);
        w.button->setEnabled(c.enabled);
        w.button->setDrawHoverBorder(c.drawHoverBorder);
        w.button->setHighlightT(c.highlightT);
        const QImage image = render(w.button);
        EXPECT_TRUE(pixelIs(image, kCentre.x(), kCentre.y(), c.centre));
        EXPECT_TRUE(pixelIs(image, kOutline.x(), kOutline.y(), c.outline));
    }
}

TEST(GVPaletteHighlightButton, PressingShowsTheAccentIconOnlyWhileThePointerIsInside) {
    ButtonWindow w;
    // The real cursor moves together with each synthetic event, so code that reads QCursor::pos()
    // and code that reads the event see the same place.
    QCursor::setPos(w.button->mapToGlobal(kCentre));
    QTest::mousePress(w.button, Qt::LeftButton, {}, kCentre);
    ASSERT_TRUE(w.button->klMouseIsDown());
    QImage image = render(w.button);
    EXPECT_TRUE(pixelIs(image, kCentre.x(), kCentre.y(), QColor(0, 122, 255)));
    EXPECT_TRUE(pixelIs(image, kOutline.x(), kOutline.y(), white(0.93)));

    // x 45 is past the 30 pixel button but still inside the 60 pixel window. The button stays
    // pressed while the icon loses its accent.
    QCursor::setPos(w.button->mapToGlobal(QPoint(45, 15)));
    QTest::mouseMove(w.button, QPoint(45, 15));
    image = render(w.button);
    EXPECT_TRUE(pixelIs(image, kCentre.x(), kCentre.y(), greyIcon()));
    EXPECT_TRUE(pixelIs(image, kOutline.x(), kOutline.y(), white(0.93)))
        << "the highlight stays at full strength";
    // A release outside the button must also end the press, or the button would stay down.
    QTest::mouseRelease(w.button, Qt::LeftButton, {}, QPoint(45, 15));
    EXPECT_FALSE(w.button->klMouseIsDown());
}

TEST(GVTemplateImageView, TheTagDecidesTheOpacity) {
    AppearanceScope light;
    GVTemplateImageView view;
    view.setTemplateDrawStyle(1);
    EXPECT_DOUBLE_EQ(view.drawOpacity(), 0.1);
    // Changing the tag alone has to update the opacity, since the draw style is not set again.
    view.setTag(2);
    EXPECT_DOUBLE_EQ(view.drawOpacity(), 0.5);
    view.setImageName("zoom-in-icon");
    view.resize(40, 40);
    const QImage image = render(&view);
    // The strongest pixel is used because the icon has clear areas and soft edges; full ink at
    // opacity 0.5 gives about 0.5 × 255 = 128.
    int maxAlpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            maxAlpha = std::max(maxAlpha, image.pixelColor(x, y).alpha());
    EXPECT_NEAR(maxAlpha, 128, 2);
}

namespace {
// Only the enter callback is overridden, so a drop reaches the base class behaviour, which has to
// refuse it.
struct EnterOnlyDelegate : GVDropButtonDelegate {
    int entered = 0;
    std::optional<Qt::DropAction> dropButtonDraggingEntered(QWidget *, QDragEnterEvent *) override {
        ++entered;
        return Qt::CopyAction;
    }
};
} // namespace

TEST(GVPaletteHighlightButton, DropsGoToTheDelegateAndAreRefusedWhenItCannotTakeThem) {
    // Declared before the buttons so that it outlives the pointers they hold to it.
    EnterOnlyDelegate delegate;
    GVPaletteHighlightButton highlight;
    GVTemplateImageButton plain;
    for (QWidget *button : {static_cast<QWidget *>(&highlight), static_cast<QWidget *>(&plain)}) {
        // The setter belongs to each concrete class, and qobject_cast gives null for a widget of
        // another class, so the loop can treat both through QWidget.
        if (auto *h = qobject_cast<GVPaletteHighlightButton *>(button)) h->setDropDelegate(&delegate);
        if (auto *p = qobject_cast<GVTemplateImageButton *>(button)) p->setDropDelegate(&delegate);
        button->setAcceptDrops(true);
        QMimeData data;
        data.setText("x");
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(button, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(button, &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    // One call per button shows that both classes forward the enter event.
    EXPECT_EQ(delegate.entered, 2);
}
