// The canvas actions that keys start, on the real document window: "\" hides the layer styles only
// while it is held and leaves no undo step; the auto-repeated key-downs of the space bar or "\"
// start nothing.

#include "CropTestSupport.h"

#include "layers/GVLayerFilterInterface.h"
#include "ns/UndoManager.h"

#include <QKeyEvent>

namespace {

// A style that changes nothing: the layer has a style chain to hide.
class PlainStyle : public GVLayerFilterInterface {
public:
    bool isEnabled() const override { return true; }
    bool isPositionIndependent() const override { return false; }
    bool shouldUpdateWholeLayer() const override { return false; }
    QRectF expandRectForUpdate(const QRectF &rect, const GVLayer &) const override { return rect; }
    std::shared_ptr<GVLayerFilterInterface> copy() const override { return std::make_shared<PlainStyle>(); }
};

void sendKey(QWidget *to, QEvent::Type type, int key, const QString &text, bool autoRepeat) {
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    QCoreApplication::sendEvent(to, &event);
}

struct Observed {
    bool actionRunning = false;
    bool stylesShown = true;
};

// Presses the key (the key-down delivered at once), and 100 ms later, from inside whatever loop the
// key started, notes what is going on and releases the key.
Observed pressAndRelease(AccessoryWindow &w, int key, const QString &text, bool autoRepeat) {
    Observed seen;
    bool released = false;
    QTimer::singleShot(100, w.canvas, [&] {
        seen.actionRunning = w.canvas->performingAction() != nullptr;
        seen.stylesShown = w.layer->showStyleChain();
        sendKey(w.canvas, QEvent::KeyRelease, key, text, false);
        released = true;
    });
    sendKey(w.canvas, QEvent::KeyPress, key, text, autoRepeat);
    EXPECT_TRUE(QTest::qWaitFor([&] { return released; }, 5000));
    AccessoryWindow::spin(3);
    return seen;
}

} // namespace

TEST(GVCanvasActionKeys, BackslashHidesTheLayerStylesOnlyWhileHeldAndLeavesNoUndoStep) {
    AccessoryWindow w(QSize(200, 100));
    w.layer->setStyleChain({std::make_shared<PlainStyle>()});
    w.layer->setShowStyleChain(true);
    ASSERT_TRUE(w.layer->showStyleChain());
    if (auto *undo = w.document->undoManager()) undo->removeAllActions();

    const Observed held = pressAndRelease(w, Qt::Key_Backslash, QStringLiteral("\\"), false);
    EXPECT_TRUE(held.actionRunning) << "the key-down starts the action, which waits for the key-up";
    EXPECT_FALSE(held.stylesShown) << "hidden while the key is held";
    EXPECT_TRUE(w.layer->showStyleChain()) << "shown again after the key-up";
    EXPECT_FALSE(w.canvas->performingAction());
    EXPECT_FALSE(w.document->undoManager()->canUndo()) << "no undo step is left behind";
}

TEST(GVCanvasActionKeys, AutoRepeatedSpaceOrBackslashStartsNothing) {
    AccessoryWindow w(QSize(200, 100));
    w.layer->setStyleChain({std::make_shared<PlainStyle>()});
    w.layer->setShowStyleChain(true);
    struct Case {
        const char *name;
        int key;
        QString text;
    };
    const Case cases[] = {{"space bar", Qt::Key_Space, QStringLiteral(" ")},
                          {"backslash", Qt::Key_Backslash, QStringLiteral("\\")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Observed first = pressAndRelease(w, c.key, c.text, false);
        EXPECT_TRUE(first.actionRunning) << "a first key-down starts the action";
        const Observed repeated = pressAndRelease(w, c.key, c.text, true);
        EXPECT_FALSE(repeated.actionRunning) << "a repeated key-down starts nothing";
        EXPECT_TRUE(repeated.stylesShown);
        EXPECT_TRUE(w.layer->showStyleChain());
    }
}
