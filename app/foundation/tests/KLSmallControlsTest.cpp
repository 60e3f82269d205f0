/*
 * Exercises five small widgets, mostly by comparing them with a baseline instead of fixed
 * coordinates. Geometry is measured against a plain ns cell or the button's own platform
 * rectangle, so margins common to both cancel out. Drawing is checked by rendering a widget to an
 * image and sampling pixels, and behaviour by sending synthetic events or calling a handler
 * directly.
 */
#include "foundation/KLSmallControls.h"
#include "ControlsTestSupport.h"
#include "ns/Menu.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace controlstest;

TEST(KLVerticallyCenteredTextFieldCell, CentresOnceAndEditsWhereItDraws) {
    ns::TextField field;
    field.resize(100, 40);
    auto *cell = new KLVerticallyCenteredTextFieldCell;
    // The field owns the cell from here on; the raw pointer stays usable because the field
    // outlives every use of it below.
    field.setCell(std::unique_ptr<ns::TextFieldCell>(cell));
    const double natural = cell->cellSizeForBounds(field.rect()).height();
    // Six units more than the natural height leave 6 / 2 = 3 above the text, the offset expected
    // below.
    const QRectF bounds(0, 0, 100, natural + 6);
    ns::TextFieldCell plain;
    const QRectF drawn = cell->drawingRectForBounds(bounds);
    EXPECT_DOUBLE_EQ(drawn.y() - plain.drawingRectForBounds(bounds).y(), 3);
    EXPECT_DOUBLE_EQ(drawn.height(), natural);
    // Editing and selecting must use the drawn rectangle, or the text would jump when the editor
    // opens.
    EXPECT_EQ(cell->editWithFrame(bounds), drawn);
    EXPECT_EQ(cell->selectWithFrame(bounds), drawn);

    cell->topAlign = true;
    EXPECT_EQ(cell->drawingRectForBounds(bounds), plain.drawingRectForBounds(bounds));
    EXPECT_EQ(cell->editWithFrame(bounds), plain.editWithFrame(bounds));
}

TEST(KLNoImageAtRestPopUpButton, TheTitleTakesThePlaceOfTheImage) {
    KLNoImageAtRestPopUpButton button;
    button.resize(160, 24);
    button.addItemWithTitle("Plain");
    ns::MenuItem *withImage = button.addItemWithTitle("Pictured");
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    withImage->setImage(QIcon(pixmap));
    button.selectItemAtIndex(0);
    const QRectF platform = button.titleRectForBounds(button.rect());
    EXPECT_EQ(button.drawnTitleRect(), platform);
    button.selectItem(withImage);
    const QRectF platformWithImage = button.titleRectForBounds(button.rect());
    // The left edge moves 20 units into the image's place while the right edge stays, so the title
    // gains 20 units of width.
    EXPECT_DOUBLE_EQ(button.drawnTitleRect().x(), platformWithImage.x() - 20);
    EXPECT_DOUBLE_EQ(button.drawnTitleRect().right(), platformWithImage.right());
    // No red image pixel is drawn.
    const QImage image = render(&button);
    // ASSERT ends the test at the first red pixel instead of reporting each one.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_FALSE(pixelIs(image, x, y, Qt::red, 10)) << x << "," << y;
}

TEST(KLTransparentWindow, HasNoTitleBarWhateverTheStyle) {
    KLTransparentWindow window(QRect(10, 10, 100, 80),
                               KLTransparentWindow::Titled | KLTransparentWindow::Closable);
    // The style passed in asks for a title bar and a close button, yet the frameless flag must
    // win.
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.canBecomeKeyWindow());
    EXPECT_EQ(window.geometry(), QRect(10, 10, 100, 80));
}

namespace {
class WheelCounter : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override {
        ++wheels;
        // Accepting the event ends its journey here, so one turn of the wheel counts once.
        event->accept();
    }
};
} // namespace

TEST(GVNonScrollingWebView, TheWheelGoesToTheContainer) {
    LiveState live;
    WheelCounter container;
    container.resize(200, 100);
    auto *view = new GVNonScrollingWebView(&container);
    view->resize(200, 100);
    // A hundred paragraphs overflow the 100-pixel view; without that, a scroll value of 0 would
    // prove nothing.
    view->setHtml(QString("<p>line</p>").repeated(100));
    container.show();
    auto wheel = [&] {
        // A delta of -120 is one wheel notch downwards. The event carries no modifier, so Option
        // reaches the view through the live state set below.
        QWheelEvent event(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    };
    wheel();
    EXPECT_EQ(container.wheels, 1);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    live.state.modifiers = KLEventAdditions::OptionKeyBit;
    wheel();
    // With Option down the container gets nothing more, and the view itself still does not scroll.
    EXPECT_EQ(container.wheels, 1);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}

TEST(GVCloseButton, ShowsTheDiscOnlyWhileHovered) {
    GVCloseButton button;
    button.resize(20, 20);
    auto crossColour = [&](const QImage &image) {
        const QColor c = image.pixelColor(10, 10);
        return QColor(c.red(), c.green(), c.blue());
    };
    QImage image = render(&button);
    // 0.3 * 255 = 76.5, hence 77 with a tolerance of 2.
    EXPECT_NEAR(crossColour(image).red(), 77, 2) << "a white 0.3 cross";
    // The point (10, 3) lies on the disc but off the cross, so it shows the disc alone.
    EXPECT_EQ(image.pixelColor(10, 3).alpha(), 0) << "no disc at rest";

    button.mouseEntered();
    image = render(&button);
    EXPECT_GT(crossColour(image).red(), 170) << "a white cross over the grey disc";
    EXPECT_TRUE(pixelIs(image, 10, 3, white(0.5)));

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    image = render(&button);
    EXPECT_TRUE(pixelIs(image, 10, 3, white(0.2)));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(button.mouseDown());
}
