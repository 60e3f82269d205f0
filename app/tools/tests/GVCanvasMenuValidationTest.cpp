// The canvas's menu validation on the real document window, with and without the accessories the
// tools install: enabled state and titles of the selection, transform and processing commands, and
// the processing command's choice of shape layer through the canvas's hooks.

#include "TransformTestSupport.h"

#include "tools/GVCropAccessory.h"

using namespace transformtest;

namespace {

// What is running on the canvas when an item is validated; None is the plain canvas that the other
// states are compared with.
enum class Running { None, Crop, ScaleAndRotate, Keystone };

const char *name(Running r) {
    switch (r) {
    case Running::None:
        return "no accessory";
    case Running::Crop:
        return "crop";
    case Running::ScaleAndRotate:
        return "scale and rotate";
    case Running::Keystone:
        return "keystone";
    }
    return "";
}

// The crop is put on the canvas directly. The two transforms are started by the same command that
// the table validates, told apart by its tag: 2 for scale and rotate, 1 for the perspective. None
// only lets the event loop run.
void start(AccessoryWindow &w, Running r) {
    switch (r) {
    case Running::None:
        break;
    case Running::Crop:
        w.canvas->setAccessoryWidget(GVCropAccessory::initWithCanvas(w.canvas, QRectF(10, 10, 50, 50)));
        break;
    case Running::ScaleAndRotate:
        sendCommand(w, QStringLiteral("transformSelection:"), 2);
        break;
    case Running::Keystone:
        sendCommand(w, QStringLiteral("transformSelection:"), 1);
        break;
    }
    AccessoryWindow::spin();
}

struct Answer {
    bool enabled;
    QString title;
};

// Asks the canvas about a throwaway item. It begins as "untitled", so a title the canvas sets is
// recognisable, and the title is read only after the call because validation rewrites it in place.
Answer validate(AccessoryWindow &w, const char *action, qint64 tag = 0) {
    ns::MenuItem item(QStringLiteral("untitled"), QString::fromLatin1(action));
    item.setTag(tag);
    const bool enabled = w.canvas->validateMenuItem(&item);
    return {enabled, item.title()};
}

} // namespace

TEST(GVCanvasMenuValidation, TheAccessoryRulesAndTheTransformTitles) {
    struct Case {
        Running running;
        const char *action;
        qint64 tag;
        bool enabled;
        const char *title; // null: the title is not changed
    };
    // While a transform runs, its own item stays enabled and turns into "Apply ...", so choosing
    // it again commits. The other transform's item is disabled and keeps its plain title. The crop
    // lets Select All through but none of the other selection commands listed with it, whereas
    // scale and rotate refuses even Select All.
    const Case cases[] = {
        {Running::None, "selectAll:", 0, true, nullptr},
        {Running::Crop, "selectAll:", 0, true, nullptr},
        {Running::ScaleAndRotate, "selectAll:", 0, false, nullptr},
        {Running::Crop, "invertSelection:", 0, false, nullptr},
        {Running::Crop, "strokeSelection:", 0, false, nullptr},
        {Running::Crop, "toggleQuickMask:", 0, false, nullptr},
        {Running::Crop, "makeSelectionFromLayer:", 0, false, nullptr},
        {Running::None, "transformSelection:", 2, true, "Scale and Rotate"},
        {Running::ScaleAndRotate, "transformSelection:", 2, true, "Apply Scale and Rotate"},
        {Running::Crop, "transformSelection:", 2, false, "Scale and Rotate"},
        {Running::Keystone, "transformSelection:", 2, false, "Scale and Rotate"},
        {Running::None, "transformSelection:", 1, true, "Perspective Transform"},
        {Running::Keystone, "transformSelection:", 1, true, "Apply Perspective Transform"},
        {Running::ScaleAndRotate, "transformSelection:", 1, false, "Perspective Transform"},
        {Running::None, "beginLayerOffset:", 0, true, nullptr},
        {Running::ScaleAndRotate, "beginLayerOffset:", 0, false, nullptr},
        {Running::None, "clearSelection:", 0, false, nullptr},
        {Running::None, "strokeSelection:", 0, false, nullptr},
        {Running::None, "reselectAction:", 0, false, nullptr},
        {Running::None, "toggleQuickMask:", 0, true, "Quick Mask"},
        {Running::None, "rotateRight:", 0, true, "Rotate Layer 90° Clockwise"},
        {Running::None, "rotateLeft:", 0, true, "Rotate Layer 90° Counterclockwise"},
        {Running::None, "makeSelectionFromLayer:", 0, true, "Make Selection from Layer"},
        {Running::None, "alignLeftEdges:", 0, false, nullptr},
        {Running::None, "makeNaturalSize:", 0, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(name(c.running)) + ", " + c.action + " " + std::to_string(c.tag));
        // Each row gets its own window, so neither an accessory nor a selection can carry over to
        // the next one.
        AccessoryWindow w(QSize(200, 150));
        start(w, c.running);
        if (c.running != Running::None) {
            // If the accessory had not started, the row would quietly test the plain canvas, so
            // the test ends here instead.
            ASSERT_TRUE(w.canvas->currentAccessory());
        }
        const Answer answer = validate(w, c.action, c.tag);
        EXPECT_EQ(answer.enabled, c.enabled);
        // Rows with a null title are checked for the enabled state alone.
        if (c.title) {
            // The expected titles contain a degree sign, which is more than one byte in UTF-8, so
            // they are decoded as such.
            EXPECT_EQ(answer.title, QString::fromUtf8(c.title));
        }
    }
}

TEST(GVCanvasMenuValidation, TitlesFollowTheSelectionTheQuickMaskAndTheKeys) {
    AccessoryWindow w(QSize(200, 150));
    // This selection is what changes the answers from the table above: Clear and Stroke were
    // disabled without one, and the rotate commands named the layer where they now name the
    // selection.
    w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(10, 10, 40, 40)), 0, false);
    AccessoryWindow::spin();
    EXPECT_TRUE(validate(w, "clearSelection:").enabled);
    EXPECT_TRUE(validate(w, "strokeSelection:").enabled);
    EXPECT_EQ(validate(w, "rotateRight:").title, QStringLiteral("Rotate Selection 90° Clockwise"));
    EXPECT_EQ(validate(w, "rotateLeft:").title, QStringLiteral("Rotate Selection 90° Counterclockwise"));
    EXPECT_EQ(validate(w, "toggleHideSelection:").title, QStringLiteral("Hide Selection"));
    // The title names what choosing the item would do next, so a hidden selection offers to show
    // it. The state is put back before the remaining checks.
    w.canvas->setHideSelection(true);
    EXPECT_EQ(validate(w, "toggleHideSelection:").title, QStringLiteral("Show Selection"));
    w.canvas->setHideSelection(false);
    // The key goes to the canvas and the item carries no modifier, so the title depends on Shift
    // being down at the moment of validation. It is released again before the quick mask is tried.
    QTest::keyPress(w.canvas, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(validate(w, "makeSelectionFromLayer:").title, QStringLiteral("Add to Selection Using Layer"));
    QTest::keyRelease(w.canvas, Qt::Key_Shift, Qt::NoModifier);
    // In the quick mask the toggle offers the way out, and Invert is still allowed.
    w.canvas->toggleQuickMask();
    AccessoryWindow::spin();
    EXPECT_EQ(validate(w, "toggleQuickMask:").title, QStringLiteral("Exit Quick Mask"));
    EXPECT_TRUE(validate(w, "invertSelection:").enabled);
}

TEST(GVCanvasMenuValidation, TheSubjectCommandsShowTheDownloadBadgeWithoutAModel) {
    AccessoryWindow w(QSize(200, 150));
    for (const char *action :
         {"makeNewLayerFromSubjectAction:", "selectSubjectFromCurrentBitmapLayer:", "maskSubject:"}) {
        SCOPED_TRACE(action);
        ns::MenuItem item(QStringLiteral("untitled"), QString::fromLatin1(action));
        EXPECT_TRUE(w.canvas->validateMenuItem(&item)) << "a current bitmap layer";
        EXPECT_FALSE(item.image().isNull()) << "the bundled badge";
        // The hook is unset on the first validation, which counts as having no model. Now the same
        // item is validated again, so the badge it already carries has to be taken off and not
        // merely left unset.
        GVCanvas::processingHooks().hasImageSegmentModel = [] { return true; };
        w.canvas->validateMenuItem(&item);
        EXPECT_TRUE(item.image().isNull()) << "no badge once the model is there";
        // The hooks belong to the class and not to one canvas. Cleared here, the next action in
        // the loop starts without a model again, as do later tests.
        GVCanvas::processingHooks().hasImageSegmentModel = nullptr;
    }
}

TEST(GVCanvasMenuValidation, TheMenuAsksTheCanvasThroughTheResponderChain) {
    AccessoryWindow w(QSize(200, 150));
    // Nothing below names the canvas as the target: ns::validateItem gets only the item. The key
    // window and the focus are what lead it there, so both are set first, and the override is
    // global and must be cleared at the end.
    ns::setKeyWindowOverride(w.window);
    w.canvas->setFocus();
    ns::MenuItem stroke(QStringLiteral("Stroke Selection"), QStringLiteral("strokeSelection:"));
    EXPECT_FALSE(ns::validateItem(&stroke)) << "no selection";
    ns::MenuItem transform(QStringLiteral("untitled"), QStringLiteral("transformSelection:"));
    transform.setTag(2);
    // The enabled answer and the rewritten title show that the canvas itself was reached, which a
    // disabled item alone would not.
    EXPECT_TRUE(ns::validateItem(&transform));
    EXPECT_EQ(transform.title(), QStringLiteral("Scale and Rotate"));
    ns::setKeyWindowOverride(nullptr);
}

TEST(GVCanvasMenuValidation, ProcessingTakesTheSelectedGraphicsToANewShapeLayerFirst) {
    AccessoryWindow w(QSize(200, 150));
    auto &hooks = GVCanvas::processingHooks();
    // hooks refers to the one set shared by all canvases, so a copy is kept here and written back
    // at the end of the test.
    const GVCanvas::ProcessingHooks saved = hooks;
    // No shape layer yet: the hook's new layer is used.
    auto made = addLayer(w, Pixels::make(4, 4, [](int, int) { return QColor(0, 0, 0); }), QPointF());
    std::vector<std::pair<GVLayer *, QVariant>> applied;
    int added = 0;
    // Counts the request and hands back the layer made above, so the test can check that the
    // processor is then applied to exactly this layer.
    hooks.addNewShapeLayer = [&](GVDocument &) {
        ++added;
        return std::static_pointer_cast<GVLayer>(made);
    };
    // Records the layer's address and the processor without running anything, so one entry stands
    // for one processing call.
    hooks.applyProcessor = [&](GVLayer &layer, const QVariant &processor) {
        applied.emplace_back(&layer, processor);
    };
    ns::MenuItem item(QStringLiteral("Grid"), QStringLiteral("callProcessFilter:"));
    // The represented object is what names the processor: it travels from the item through
    // callProcessFilter to applyProcessor unchanged.
    item.setRepresentedObject(QStringLiteral("GVGridProcessor"));
    w.canvas->callProcessFilter(&item);
    EXPECT_EQ(added, 1);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].first, made.get());
    EXPECT_EQ(applied[0].second.toString(), QStringLiteral("GVGridProcessor"));
    EXPECT_FALSE(w.canvas->validateMenuItem(&item)) << "no shape layer, no processor accepts";
    // Accepts this one processor by name. The same item, refused just before, becomes valid
    // although the document still has no shape layer.
    hooks.isShapeCreatorProcessor = [](const QVariant &p) {
        return p.toString() == QLatin1String("GVGridProcessor");
    };
    EXPECT_TRUE(w.canvas->validateMenuItem(&item)) << "the creator processor needs no shape layer";
    hooks = saved;
}
