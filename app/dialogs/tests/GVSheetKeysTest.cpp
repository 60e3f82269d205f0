// The keys of the sheets and windows of this folder: Return presses the default button wherever the
// keyboard focus is (a number field ends its editing first, a pop-up button does not open), Escape
// cancels wherever the focus is (a number field drops what was typed), and New Image takes the first
// keystrokes in its width field.

#include "DialogTestSupport.h"

#include "dialogs/GVCanvasSizeController.h"
#include "dialogs/GVFillController.h"
#include "dialogs/GVImageSizeController.h"
#include "dialogs/GVNewCanvasGuideController.h"
#include "dialogs/GVNewDocumentController.h"

#include <QTest>

namespace {

// Presses Return on the widget, whose window is shown as the user sees it.
void pressReturn(QWidget *widget) {
    widget->window()->show();
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Return);
    QCoreApplication::processEvents();
}

void typeInto(KLPaletteNumberTextField *field, const QString &text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

TEST(GVSheetKeys, ReturnInAFieldCommitsItAndPressesOK) {
    struct Case {
        const char *sheet;
        std::function<void(DocumentWindowFixture &)> typeAndReturn;
        std::function<bool(DocumentWindowFixture &)> applied;
    };
    const Case cases[] = {
        {"Image Size",
         [](DocumentWindowFixture &f) {
             auto *c = GVImageSizeController::showSizeControllerWithDocument(*f.document);
             choose(c->unitPopup(), 0);
             typeInto(c->widthField(), QStringLiteral("500"));
             pressReturn(c->widthField());
         },
         [](DocumentWindowFixture &f) { return f.document->canvasSize().width() == 500; }},
        {"Canvas Size",
         [](DocumentWindowFixture &f) {
             auto *c = GVCanvasSizeController::canvasSizeControllerWithDocument(*f.document);
             choose(c->unitPopup(), 0);
             typeInto(c->newWidthField(), QStringLiteral("1200"));
             pressReturn(c->newWidthField());
         },
         [](DocumentWindowFixture &f) { return f.document->canvasSize().width() == 1200; }},
        {"New Guide",
         [](DocumentWindowFixture &f) {
             auto *c = GVNewCanvasGuideController::addNewCanvasGuideToDocument(*f.document, QPointF());
             typeInto(c->locationField(), QStringLiteral("40"));
             pressReturn(c->locationField());
         },
         [](DocumentWindowFixture &f) { return f.document->guides().size() == 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sheet);
        DocumentWindowFixture f;
        ScopedPreference pixels(QStringLiteral("rulerUnitsTag"), 0);
        AlertRecorder alerts;
        c.typeAndReturn(f);
        EXPECT_EQ(ns::attachedSheet(f.window()), nullptr) << "the sheet ended";
        EXPECT_TRUE(c.applied(f));
    }
}

// Escape in a number field the user is typing into cancels the sheet and leaves the document as it
// was; so does Escape on a pop-up button.
TEST(GVSheetKeys, EscapeInAFieldOrOnAPopUpCancelsTheSheet) {
    struct Case {
        const char *sheet;
        std::function<QWidget *(DocumentWindowFixture &)> typeInto;
    };
    const Case cases[] = {
        {"Image Size, field",
         [](DocumentWindowFixture &f) -> QWidget * {
             auto *c = GVImageSizeController::showSizeControllerWithDocument(*f.document);
             typeInto(c->widthField(), QStringLiteral("500"));
             return c->widthField();
         }},
        {"Image Size, pop-up",
         [](DocumentWindowFixture &f) -> QWidget * {
             auto *c = GVImageSizeController::showSizeControllerWithDocument(*f.document);
             return c->scalingAlgoPopup();
         }},
        {"Canvas Size, field",
         [](DocumentWindowFixture &f) -> QWidget * {
             auto *c = GVCanvasSizeController::canvasSizeControllerWithDocument(*f.document);
             typeInto(c->newWidthField(), QStringLiteral("1200"));
             return c->newWidthField();
         }},
        {"New Guide, field",
         [](DocumentWindowFixture &f) -> QWidget * {
             auto *c = GVNewCanvasGuideController::addNewCanvasGuideToDocument(*f.document, QPointF());
             typeInto(c->locationField(), QStringLiteral("40"));
             return c->locationField();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sheet);
        DocumentWindowFixture f;
        ScopedPreference pixels(QStringLiteral("rulerUnitsTag"), 0);
        AlertRecorder alerts;
        const QSizeF size = f.document->canvasSize();
        QWidget *focus = c.typeInto(f);
        focus->window()->show();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(ns::attachedSheet(f.window()), nullptr) << "the sheet ended";
        EXPECT_EQ(f.document->canvasSize(), size);
        EXPECT_TRUE(f.document->guides().size() == 0);
    }
}

// With the focus on a pop-up button Return still presses OK (the pop-up does not open).
TEST(GVSheetKeys, ReturnOnAPopUpPressesOK) {
    DocumentWindowFixture f;
    ScopedPreference pixels(QStringLiteral("rulerUnitsTag"), 0);
    auto *c = GVImageSizeController::showSizeControllerWithDocument(*f.document);
    commit(c->widthField(), 250);
    pressReturn(c->scalingAlgoPopup());
    EXPECT_EQ(ns::attachedSheet(f.window()), nullptr);
    EXPECT_EQ(f.document->canvasSize().width(), 250);
}

TEST(GVSheetKeys, ReturnInTheFillWindowFills) {
    DocumentWindowFixture f(QSizeF(20, 20));
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("fillControllerLastSelectedOption"));
    GVFillController *c = GVFillController::beginFillControllerForDocument(*f.document);
    ASSERT_NE(c, nullptr);
    QPointer<QWidget> window = c->window();
    const int stepsBefore = f.document->undoManager()->undoCount();
    pressReturn(c->usePopUp());
    EXPECT_TRUE(!window || !window->isVisible());
    EXPECT_EQ(f.document->undoManager()->undoCount(), stepsBefore + 1);
}

TEST(GVSheetKeys, NewImageTakesTheFirstKeystrokesInItsWidth) {
    registerProgramDefaults();
    GVNewDocumentController *c = GVNewDocumentController::showNewDocumentController();
    ASSERT_NE(c, nullptr);
    QWidget *window = c->window();
    QCoreApplication::processEvents();
    QWidget *width = window->findChild<QWidget *>(QStringLiteral("widthField"));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(window->focusWidget(), width);
    // What is typed replaces the proposed width.
    QTest::keyClicks(window->focusWidget(), QStringLiteral("321"));
    EXPECT_EQ(static_cast<QLineEdit *>(width)->text(), QStringLiteral("321"));
    GVNewDocumentController::closeAll();
}
