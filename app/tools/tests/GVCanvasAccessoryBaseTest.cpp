// The accessory base on the real document window: a test accessory built on it is installed on the
// canvas, keys go to the canvas widget, and the question, undo and tear-down are read back.

#include "CropTestSupport.h"

#include "layers/GVLayerAccessoryDrawHandler.h"
#include "ns/UndoManager.h"
#include "tools/GVCropAccessory.h"

namespace {

// An accessory that records what the base hands it; its commit takes it off the canvas as every
// accessory's does.
class RecordingAccessory : public GVCanvasAccessoryBase {
public:
    // Construction takes two steps: the constructor is private, and initWithLayer runs only once a
    // shared pointer owns the object. From then on the layer has the accessory as its draw
    // handler; putting it on the canvas is a separate call that each test makes itself.
    static std::shared_ptr<RecordingAccessory> make(AccessoryWindow &w) {
        std::shared_ptr<RecordingAccessory> accessory(new RecordingAccessory);
        accessory->initWithLayer(w.layer, w.canvas);
        return accessory;
    }
    int commits = 0;
    // Starts at an address that is neither null nor the accessory, so a recorded nullptr can be
    // told apart from a method that was never called.
    const void *commitSender = reinterpret_cast<const void *>(1);
    int cancels = 0;
    const void *cancelSender = reinterpret_cast<const void *>(1);
    int installs = 0;
    std::vector<QPointF> moves;

    QString localizedName() const override { return QStringLiteral("Recording"); }
    // The undo test selects this same tag in the palette after the install, so that going back to
    // the earlier tool is a real change.
    qint64 toolTag() const override { return 23; }
    void wasPutInCanvas(GVCanvas *canvas) override {
        ++installs;
        GVCanvasAccessoryBase::wasPutInCanvas(canvas);
    }
    void commitOperationWithSender(const void *sender) override {
        ++commits;
        commitSender = sender;
        // The base commits while the accessory is still installed. Only then is canvas() asked,
        // and a null answer skips the removal. The test's own shared pointer keeps this object
        // alive when the canvas lets go of it.
        commitOperation(sender, false);
        if (canvas()) canvas()->setAccessoryWidget(nullptr);
    }
    void cancelOperationWithSender(const void *sender) override {
        // More than one cancel may reach the same accessory. The flag is read before the base
        // call, so a count of 1 means one effective cancel and not one call, and cancelSender
        // keeps the sender of that first one. Each call still goes on to the base.
        if (!alreadyCalledCancel()) {
            ++cancels;
            cancelSender = sender;
        }
        GVCanvasAccessoryBase::cancelOperationWithSender(sender);
    }
    // Only records the offset and does not call the base, so the layer stays where it is and the
    // order of the moves can be compared.
    void moveByOffset(QPointF offset) override { moves.push_back(offset); }

private:
    RecordingAccessory() = default;
};

// Makes a key-down without modifiers, with the same string as typed and as unmodified characters.
// It is for handing straight to keyDown, where the returned bool can be checked; w.key goes
// through the canvas widget instead.
GVEventPtr keyEvent(const QString &characters, quint16 code) {
    auto event = std::make_shared<GVEvent>(ns::Event::keyEvent(ns::Event::KeyDown, QPointF(), 0, 0, nullptr,
                                                               characters, characters, false, code));
    return event;
}

} // namespace

TEST(GVCanvasAccessoryBase, ReturnAndEnterCommitWithTheAccessoryEscapeCancelsWithNone) {
    AccessoryWindow w(QSize(200, 100));
    struct Case {
        const char *name;
        Qt::Key key;
        bool commits;
    };
    const Case cases[] = {{"Return", Qt::Key_Return, true},
                          {"keypad Enter", Qt::Key_Enter, true},
                          {"Escape", Qt::Key_Escape, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new accessory for each key: the last one has left the canvas, and its counters must
        // start at zero.
        auto accessory = RecordingAccessory::make(w);
        w.canvas->setAccessoryWidget(accessory);
        w.key(c.key);
        EXPECT_FALSE(w.canvas->currentAccessory());
        if (c.commits) {
            EXPECT_EQ(accessory->commits, 1);
            // A commit names the accessory itself as the sender, a cancel names nobody. The
            // starting value 1 would fail both checks.
            EXPECT_EQ(accessory->commitSender, accessory.get());
        } else {
            EXPECT_EQ(accessory->commits, 0);
            EXPECT_EQ(accessory->cancels, 1);
            EXPECT_EQ(accessory->cancelSender, nullptr);
        }
    }
}

TEST(GVCanvasAccessoryBase, ArrowsMoveDigitsReachTheWindowDeleteOnlyBeepsOthersFallThrough) {
    AccessoryWindow w(QSize(200, 100));
    auto accessory = RecordingAccessory::make(w);
    w.canvas->setAccessoryWidget(accessory);
    w.key(Qt::Key_Up);
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Left);
    // Shift is given both as held keyboard state and as the event's modifier, so either source
    // yields the step of ten.
    AccessoryWindow::holding(KLEventAdditions::ShiftKeyBit, [&] { w.key(Qt::Key_Right, Qt::ShiftModifier); });
    EXPECT_EQ(accessory->moves, (std::vector<QPointF>{{0, 1}, {0, -1}, {-1, 0}, {10, 0}}))
        << "one canvas pixel, ten with Shift; up is +y";

    w.key('5');
    EXPECT_NEAR(w.layer->opacity(), 0.5, 1e-6) << "a digit sets the layer's opacity through the window";

    // Both delete keys are sent. The accessory must still be up afterwards, and the layer count of
    // 1 shows that the layer under it was not deleted either.
    w.key(Qt::Key_Backspace);
    w.key(Qt::Key_Delete);
    EXPECT_EQ(w.canvas->currentAccessory(), accessory) << "Delete only beeps";
    EXPECT_EQ(w.document->baseGroup()->layers().size(), 1u);

    EXPECT_FALSE(accessory->keyDown(keyEvent(QStringLiteral("q"), 12), w.canvas))
        << "other keys are the canvas's";
    // The key code here is 0 and not an arrow's, so the character U+F700 alone has to identify the
    // key.
    EXPECT_TRUE(accessory->keyDown(keyEvent(QString(QChar(0xF700)), 0), w.canvas))
        << "the arrow's function-key character counts as well";
}

TEST(GVCanvasAccessoryBase, TheApplyQuestionAnswersOneZeroOrTwoAndOneAtOnceWhileCommitting) {
    AccessoryWindow w(QSize(200, 100));
    int asked = 0;
    int answer = 1000;
    // Takes the place of the dialog and checks its wording. The answer is captured by reference,
    // so each case below changes the reply without setting a new runner.
    GVCanvasAccessoryBase::alertRunner() = [&](const QString &message, const QString &,
                                               const QStringList &buttons) {
        ++asked;
        EXPECT_EQ(message, QStringLiteral("Apply Operation?"));
        EXPECT_EQ(buttons, (QStringList{"Apply", "Cancel", "Don't Apply"}));
        return answer;
    };
    struct Case {
        const char *name;
        int button;
        unsigned expected;
        bool stays;
    };
    // The button codes count up in the order of the button list, but the results do not: 1000
    // gives 1, 1001 gives 0 and 1002 gives 2. Only Cancel leaves the accessory on the canvas.
    const Case cases[] = {
        {"Apply", 1000, 1, false}, {"Cancel", 1001, 0, true}, {"Don't Apply", 1002, 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto accessory = RecordingAccessory::make(w);
        w.canvas->setAccessoryWidget(accessory);
        answer = c.button;
        EXPECT_EQ(accessory->askToCancelOrCommitOperationWithSender(nullptr), c.expected);
        EXPECT_EQ(w.canvas->currentAccessory() == accessory, c.stays);
        EXPECT_EQ(accessory->commits, c.button == 1000 ? 1 : 0);
        // Apply expects a cancel beside its commit. Written as commits and cancels, 1000 gives 1
        // and 1, 1001 gives 0 and 0, and 1002 gives 0 and 1.
        EXPECT_EQ(accessory->cancels, c.button == 1001 ? 0 : 1);
        // Takes off the accessory that the Cancel case left standing. It comes after the counts
        // are checked, so that this removal cannot change them.
        w.canvas->setAccessoryWidget(nullptr);
    }
    // The cases above have already asked, so the check compares with the count so far and not with
    // zero.
    const int before = asked;
    auto accessory = RecordingAccessory::make(w);
    w.canvas->setAccessoryWidget(accessory);
    // The runner is still set and would answer 1002 from the last case, which means 2. The result
    // 1 can therefore come only from the committing state.
    accessory->setCommittingOperation(true);
    EXPECT_EQ(accessory->askToCancelOrCommitOperationWithSender(nullptr), 1u);
    EXPECT_EQ(asked, before) << "no question while committing";
}

TEST(GVCanvasAccessoryBase, InstallOnceUndoCancelsAndTheTearDownRestoresLayerToolAndPalette) {
    AccessoryWindow w(QSize(200, 100));
    // The tool must be chosen before the accessory goes up, because that is the tag it remembers.
    // The spin lets the palette follow before its option view is noted for the comparison at the
    // end.
    w.palette->setSelectedToolTag(16);
    AccessoryWindow::spin();
    QWidget *movePalette = w.palette->currentPaletteView();
    auto accessory = RecordingAccessory::make(w);
    // The draw handler is set by make already, before the canvas has installed anything.
    EXPECT_EQ(w.layer->accessoryDrawHandler().get(),
              static_cast<GVLayerAccessoryDrawHandler *>(accessory.get()));
    w.canvas->setAccessoryWidget(accessory);
    w.canvas->setAccessoryWidget(accessory);
    EXPECT_EQ(accessory->installs, 1) << "installing the same accessory again only refreshes";
    EXPECT_EQ(accessory->previouslySelectedToolTag(), 16);
    // Moves the palette away from 16; otherwise finding 16 after the undo would prove nothing.
    w.palette->setSelectedToolTag(23);
    AccessoryWindow::spin();

    ns::UndoManager *undo = w.document->undoManager();
    // The install itself registers an undo step, named after localizedName(). This one undo has to
    // clear the canvas, the layer's handler and preview, and the palette.
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Recording"));
    undo->undo();
    EXPECT_FALSE(w.canvas->currentAccessory()) << "undoing the install cancels the accessory";
    EXPECT_EQ(accessory->cancels, 1);
    EXPECT_FALSE(w.layer->accessoryDrawHandler()) << "the layer's draw handler is cleared";
    EXPECT_FALSE(w.layer->previewCIImage());
    EXPECT_EQ(w.palette->selectedToolTag(), 16) << "the previous tool is back";
    EXPECT_EQ(w.palette->currentPaletteView(), movePalette) << "and its option palette";
}

TEST(GVCanvasAccessoryBase, RemovingTheAccessorysOwnLayerCancelsItWithoutAQuestionAndGoesOn) {
    AccessoryWindow w(QSize(200, 100));
    int asked = 0;
    GVCanvasAccessoryBase::alertRunner() = [&](const QString &, const QString &, const QStringList &) {
        ++asked;
        // 1001 is Cancel, which would keep the accessory up. A question asked by mistake would
        // thus show in the removal checks as well as in the counter.
        return 1001;
    };
    auto accessory = RecordingAccessory::make(w);
    w.canvas->setAccessoryWidget(accessory);
    // Starts out false, so the true expected below must have been written by the call.
    bool goOn = false;
    EXPECT_TRUE(w.canvas->endCurrentAccessoryWidgetForAction(QStringLiteral("removeSelectedLayers:"), &goOn));
    EXPECT_TRUE(goOn) << "the user's Delete Layer goes ahead";
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(w.canvas->currentAccessory());
    EXPECT_EQ(accessory->cancels, 1);

    // Another command asks, and Cancel stops it.
    accessory = RecordingAccessory::make(w);
    w.canvas->setAccessoryWidget(accessory);
    // The return value tells whether the accessory was ended. Here the runner's 1001 keeps it, so
    // the answer is false and the same accessory is still current.
    EXPECT_FALSE(w.canvas->endCurrentAccessoryWidgetForAction(QStringLiteral("addNewLayer:"), &goOn));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.canvas->currentAccessory(), accessory);
}

TEST(GVCanvasAccessoryBase, WhileACropIsUpTheTextToolIsRefused) {
    AccessoryWindow w(QSize(400, 300));
    w.palette->setSelectedToolTag(23);
    AccessoryWindow::spin();
    w.pressAndDrag(QPointF(50, 50), {QPointF(150, 150)});
    // Without a crop on the canvas the refusal below would have no cause, so the test stops here
    // if the drag made none.
    ASSERT_TRUE(GVCropAccessory::cropAccessoryOfCanvas(w.canvas));
    w.key('t');
    EXPECT_EQ(w.palette->selectedToolTag(), 23) << "the crop must finish before another tool";
    EXPECT_TRUE(GVCropAccessory::cropAccessoryOfCanvas(w.canvas));
}
