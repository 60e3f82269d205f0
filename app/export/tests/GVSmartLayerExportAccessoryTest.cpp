// The smart-export editor on a real document window: the settings it loads and saves, the palette's
// scales and quality, the frame dragged through the canvas's cursor rectangles, and the export of one
// layer into a folder chosen in the (test) folder panel.
#include "../../tools/tests/CropTestSupport.h"

#include "document/GVDocument.h"
#include "export/GVSmartLayerExportAccessory.h"
#include "export/GVWebExportRegistration.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Geometry.h"
#include "ns/UndoManager.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// The window with the export folder's registrations, and the editor started as the menu command does.
struct SmartExportWindow : AccessoryWindow {
    // The base class builds the window, document and canvas first. The export folder's
    // registrations follow in the body, so both are in place before a test can call begin().
    explicit SmartExportWindow(QSize size = QSize(300, 200)) : AccessoryWindow(size) {
        GVWebExportRegister();
    }
    // The save panel runner is a static of GVDocument and outlives this window, while the tests
    // install lambdas that capture their own locals by reference. Clearing it here keeps a later
    // test from calling a lambda whose locals are gone.
    ~SmartExportWindow() { GVDocument::setSavePanelRunner(nullptr); }

    // Sends the command to the document rather than building the editor directly, spins, and only
    // then asks the canvas what it holds. The result is null when no smart export editor came up,
    // so callers assert on it before using it.
    std::shared_ptr<GVSmartLayerExportAccessory> begin() {
        document->beginSmartLayerExportSetupAction();
        spin(3);
        return accessory();
    }
    // The cast gives null both for an empty canvas and for an accessory of another type; a test
    // that needs to tell these apart must ask the canvas itself.
    std::shared_ptr<GVSmartLayerExportAccessory> accessory() const {
        return std::dynamic_pointer_cast<GVSmartLayerExportAccessory>(canvas->currentAccessory());
    }
    // Adds a canvas-sized bitmap layer to the base group but does not select it; a test that wants
    // the editor on it calls selectLayer() before begin(). Empty settings are not written, which
    // leaves the layer as one that was never set up for export.
    std::shared_ptr<GVBitmapLayer> addLayer(const QString &name, const QVariantMap &settings = {}) {
        auto added = GVBitmapLayer::layerWithSize(document->canvasBounds().size(), document);
        added->setLayerName(name);
        if (!settings.isEmpty()) added->setSmartLayerExportSettings(settings);
        document->baseGroup()->addLayer(added);
        return added;
    }
    // Finds the item by the scale kept in its data, not by its text. An action without data reads
    // as 0 there, so `n` must be 1 or more for a separator or plain item not to match.
    QAction *scaleItem(GVSmartLayerExportAccessory &a, int n) const {
        for (QAction *item : a.scalesMenu()->actions())
            if (item->data().toInt() == n) return item;
        return nullptr;
    }
};

// Reads the type identifier behind the selected item instead of its title, so the expectations do
// not depend on the wording of the menu.
QString typeShown(GVSmartLayerExportAccessory &a) {
    return a.exportFormatPopupButton()->currentData().toString();
}

} // namespace

// The test gives the window's layer no settings of its own, so the 1 found under "export" was
// written by opening the editor.
TEST(GVSmartLayerExportAccessory, TheMenuCommandInstallsItsPaletteAndMarksTheLayer) {
    SmartExportWindow w;
    auto a = w.begin();
    ASSERT_TRUE(a) << "the setup command puts the editor on the canvas";
    EXPECT_EQ(a->localizedName(), "Smart Export");
    EXPECT_EQ(w.layer->smartLayerExportSettings().value("export").toInt(), 1);
    EXPECT_TRUE(a->exportButton()->isChecked());
    ASSERT_TRUE(a->paletteView());
    EXPECT_EQ(w.palette->currentPaletteView(), a->paletteView()) << "shown in the option area";
    // Saving, layer changes and other commands go on without a question and it stays.
    EXPECT_EQ(a->askToCancelOrCommitOperationWithSender(nullptr), 2u);
    EXPECT_EQ(w.canvas->currentAccessory(), a);
}

// "$filename$.png" is taken by layer "a" and "$filename$-1.png" by a layer inside a group, so the
// first free name is "$filename$-2.png". The second one is found only if the search goes down into
// groups. "Layer 3" has no file extension, so the layer's own name is not proposed.
TEST(GVSmartLayerExportAccessory, ANewLayerIsProposedTheFirstUnusedName) {
    SmartExportWindow w;
    w.addLayer("a", {{"export", 1}, {"name", "$filename$.png"}});
    auto group = GVGroupLayer::layerWithSize(w.document->canvasBounds().size(), w.document);
    w.document->baseGroup()->addLayer(group);
    auto inner = GVBitmapLayer::layerWithSize(w.document->canvasBounds().size(), w.document);
    inner->setSmartLayerExportSettings({{"export", 1}, {"name", "$filename$-1.png"}});
    group->addLayer(inner);
    auto fresh = w.addLayer("Layer 3");
    w.document->selectLayer(fresh);
    auto a = w.begin();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->nameField()->text(), "$filename$-2.png");
    EXPECT_EQ(typeShown(*a), "public.png");
}

TEST(GVSmartLayerExportAccessory, ALayerNamedLikeAFileShowsThatNameOnAndAsPNG) {
    SmartExportWindow w;
    auto logo = w.addLayer("logo.png");
    w.document->selectLayer(logo);
    auto a = w.begin();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->nameField()->text(), "logo.png");
    EXPECT_TRUE(a->exportButton()->isChecked());
    EXPECT_EQ(typeShown(*a), "public.png");
    // A stored name without an extension gets ".png"; a JPEG name selects JPEG.
    logo->setSmartLayerExportSettings({{"export", 1}, {"name", "photo.jpg"}});
    // The settings were changed on the layer itself, not through the palette. The editor has to
    // notice that and reload, so its controls are read only after a spin.
    AccessoryWindow::spin(3);
    EXPECT_EQ(typeShown(*a), "public.jpeg");
    logo->setSmartLayerExportSettings({{"export", 1}, {"name", "plain"}});
    AccessoryWindow::spin(3);
    EXPECT_EQ(a->nameField()->text(), "plain.png");
}

TEST(GVSmartLayerExportAccessory, TheScalesMenuFollowsTheNameAndToggleResolutions) {
    struct Case {
        const char *name;
        int onAndDisabled;
        int enabledAndOff;
    };
    const Case cases[] = {
        {"button@2x.png", 2, 1},
        {"icon.png", 1, 2},
        {"big@3x.png", 3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each name keeps the layer settings of one case out of the next.
        SmartExportWindow w;
        w.layer->setSmartLayerExportSettings({{"export", 1}, {"name", c.name}});
        auto a = w.begin();
        ASSERT_TRUE(a);
        // The test opens no menu, so it asks for the items' states to be brought up to date by
        // hand before reading them.
        a->validateScaleItems();
        QAction *own = w.scaleItem(*a, c.onAndDisabled), *other = w.scaleItem(*a, c.enabledAndOff);
        ASSERT_TRUE(own && other);
        EXPECT_TRUE(own->isChecked());
        EXPECT_FALSE(own->isEnabled());
        EXPECT_TRUE(other->isEnabled());
        EXPECT_FALSE(other->isChecked());
        // With an "@" in the name the button shows that scale, otherwise 1: the three names give
        // "@2x", "@1x" and "@3x".
        EXPECT_EQ(a->exportAutoScalesPopupButton()->text(),
                  QStringLiteral("@%1x").arg(QString(c.name).contains('@') ? c.onAndDisabled : 1));
    }
    // Choosing @3x adds 3 to the resolutions; choosing it again removes it.
    SmartExportWindow w;
    w.layer->setSmartLayerExportSettings({{"export", 1}, {"name", "icon.png"}});
    auto a = w.begin();
    ASSERT_TRUE(a);
    QAction *three = w.scaleItem(*a, 3);
    // The item is passed as the sender, and its data tells which scale to toggle. The outcome is
    // read from the layer's settings; the check mark is looked at only after another
    // validateScaleItems().
    a->autoScaleExportPopupButtonDidAction(three);
    EXPECT_TRUE(w.layer->smartLayerExportSettings().value("resolutions").toList().contains(3));
    a->validateScaleItems();
    EXPECT_TRUE(three->isChecked());
    a->autoScaleExportPopupButtonDidAction(three);
    EXPECT_FALSE(w.layer->smartLayerExportSettings().value("resolutions").toList().contains(3));
}

TEST(GVSmartLayerExportAccessory, QualityShowsForLossyFormatsOnly) {
    SmartExportWindow w;
    w.layer->setSmartLayerExportSettings({{"export", 1}, {"name", "shot.jpg"}, {"quality", 0.75}});
    auto a = w.begin();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->qualityLabel()->text(), "75%");
    EXPECT_TRUE(a->qualitySlider()->isEnabled());
    // Choosing PNG renames the file and clears the label.
    const int png = a->exportFormatPopupButton()->findData("public.png");
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
    // user. The test therefore emits the signal itself to reach the code that handles a choice.
    a->exportFormatPopupButton()->setCurrentIndex(png);
    emit a->exportFormatPopupButton()->activated(png);
    AccessoryWindow::spin(3);
    EXPECT_EQ(a->nameField()->text(), "shot.png");
    EXPECT_EQ(a->qualityLabel()->text(), "");
    EXPECT_FALSE(a->qualitySlider()->isEnabled());
    EXPECT_EQ(w.layer->smartLayerExportSettings().value("name").toString(), "shot.png");
    // PNG has no use for the quality, yet the stored 0.75 has to stay in the settings when the
    // format changes.
    EXPECT_NEAR(w.layer->smartLayerExportSettings().value("quality").toDouble(), 0.75, 1e-6);
}

TEST(GVSmartLayerExportAccessory, AZeroSizedFrameBecomesTwoThirdsOfTheCanvasCentred) {
    SmartExportWindow w(QSize(300, 200));
    w.layer->setSmartLayerExportSettings(
        {{"export", 1}, {"name", "z.png"}, {"frame", ns::stringFromRect(QRectF(10, 10, 0, 0))}});
    auto a = w.begin();
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->transformBox());
    // 300 × 0.666666 = 199.9998 and 200 × 0.666666 = 133.3332, made whole and centred.
    const QRectF frame = a->transformBox()->transformedFrame();
    EXPECT_EQ(frame.size(), QSizeF(200, 134));
    // (300 − 200) / 2 = 50 and (200 − 134) / 2 = 33. The height 133.3332 went up to 134, not down
    // to 133, and the stored origin (10, 10) plays no part once the size is zero.
    EXPECT_EQ(frame.topLeft(), QPointF(50, 33));
    EXPECT_EQ(a->currentFrame(), frame);
    EXPECT_EQ(a->widthField()->text(), "200");
}

// Starting from (40, 30, 100, 80), the width "100+20" is worked out to 120, the x "12.9" is cut to
// 12 rather than rounded to 13, and the height becomes 50. The y of 30 is not typed and must stay.
TEST(GVSmartLayerExportAccessory, TypedFieldsMoveTheFrameAndTakeArithmetic) {
    SmartExportWindow w(QSize(300, 200));
    w.layer->setSmartLayerExportSettings(
        {{"export", 1}, {"name", "t.png"}, {"frame", ns::stringFromRect(QRectF(40, 30, 100, 80))}});
    auto a = w.begin();
    ASSERT_TRUE(a);
    const std::pair<QLineEdit *, const char *> typed[] = {
        {a->widthField(), "100+20"}, {a->xField(), "12.9"}, {a->heightField(), "50"}};
    for (const auto &[field, text] : typed) {
        field->setText(QString::fromLatin1(text));
        // setText() clears the field's modified flag, so it is set again to make the text count as
        // typed. editingFinished() is emitted by hand because no key is pressed.
        field->setModified(true);
        emit field->editingFinished();
        AccessoryWindow::spin(2);
    }
    EXPECT_EQ(a->transformBox()->transformedFrame(), QRectF(12, 30, 120, 50));
    EXPECT_EQ(a->widthField()->text(), "120");
    EXPECT_EQ(ns::rectFromString(w.layer->smartLayerExportSettings().value("frame").toString()),
              QRectF(12, 30, 120, 50));
    // Select All makes the frame the whole canvas.
    a->selectAll(w.canvas);
    EXPECT_EQ(a->transformBox()->transformedFrame(), QRectF(0, 0, 300, 200));
    EXPECT_EQ(a->heightField()->text(), "200");
}

TEST(GVSmartLayerExportAccessory, DraggingTheFrameShowsTheBubbleUpdatesTheFieldsAndUndoes) {
    SmartExportWindow w(QSize(300, 200));
    w.layer->setSmartLayerExportSettings(
        {{"export", 1}, {"name", "d.png"}, {"frame", ns::stringFromRect(QRectF(40, 30, 100, 80))}});
    auto a = w.begin();
    ASSERT_TRUE(a);
    // Whatever opening the editor may have left on the undo stack is dropped, so that canUndo()
    // and undo() below speak of the drag alone.
    if (auto *undo = w.document->undoManager()) undo->removeAllActions();
    // The press lands on the centre of the frame, 40 + 50 and 30 + 40, well away from its edges,
    // so the drag moves it without resizing. The last point is 20 right and 10 down of the press,
    // which should bring the origin from (40, 30) to (60, 40).
    w.pressAndDrag(QPointF(90, 70), {QPointF(100, 75), QPointF(110, 80)});
    const QRectF moved = a->transformBox()->transformedFrame();
    // Allows one view pixel converted to canvas units plus one whole unit, since the pointer
    // positions pass through the canvas's scale.
    const double slop = 1 / w.canvas->scale() + 1;
    EXPECT_NEAR(moved.x(), 60, slop);
    EXPECT_NEAR(moved.y(), 40, slop);
    EXPECT_EQ(moved.size(), QSizeF(100, 80));
    EXPECT_EQ(a->lastBubbleText(),
              QStringLiteral("x: %1 y: %2\nw: 100 h: 80 px").arg(qint64(moved.x())).arg(qint64(moved.y())));
    EXPECT_EQ(a->xField()->text(), QString::number(qint64(moved.x())));
    EXPECT_EQ(ns::rectFromString(w.layer->smartLayerExportSettings().value("frame").toString()),
              QRectF(qint64(moved.x()), qint64(moved.y()), 100, 80))
        << "saved on the layer";
    ASSERT_TRUE(w.document->undoManager()->canUndo());
    // A single undo must bring back the frame, the field and the settings stored on the layer
    // together, although the drag had two moves.
    w.document->undoManager()->undo();
    AccessoryWindow::spin(3);
    EXPECT_EQ(a->transformBox()->transformedFrame(), QRectF(40, 30, 100, 80));
    EXPECT_EQ(a->xField()->text(), "40");
    EXPECT_EQ(ns::rectFromString(w.layer->smartLayerExportSettings().value("frame").toString()),
              QRectF(40, 30, 100, 80));
}

// Two exports run here: one that writes scales 1 and 3 and stores the folder, and one whose name
// tries to leave the chosen folder. The second relies on the folder stored by the first.
TEST(GVSmartLayerExportAccessory, ExportThisLayerNowWritesEachScaleAndCanRememberTheFolder) {
    SmartExportWindow w(QSize(300, 200));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    w.layer->setSmartLayerExportSettings({{"export", 1},
                                          {"name", "icon.png"},
                                          {"resolutions", QVariantList{1, 3}},
                                          {"frame", ns::stringFromRect(QRectF(10, 20, 40, 30))}});
    auto a = w.begin();
    ASSERT_TRUE(a);
    bool asked = false;
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &panel) {
        asked = true;
        EXPECT_TRUE(panel.chooseDirectory);
        EXPECT_EQ(panel.prompt, "Export");
        EXPECT_EQ(panel.checkBoxTitle, "Always export when saving");
        EXPECT_FALSE(panel.checkBoxState) << "no folder stored yet";
        // The request is passed by reference, so writing the state here is how the runner answers
        // as a user ticking the box; the returned path is the chosen folder.
        panel.checkBoxState = true;
        return folder.path();
    });
    a->exportActionButton()->click();
    EXPECT_TRUE(asked);
    const QImage one(QDir(folder.path()).filePath("icon.png"));
    const QImage three(QDir(folder.path()).filePath("icon@3x.png"));
    // The 40 × 30 frame gives 40 × 30 pixels at scale 1 and 120 × 90 at scale 3. The files are
    // read straight after click(), without a spin, so the export has to be finished when the click
    // returns.
    EXPECT_EQ(one.size(), QSize(40, 30));
    EXPECT_EQ(three.size(), QSize(120, 90));
    EXPECT_EQ(QDir(w.document->smartExportFolder()).absolutePath(), QDir(folder.path()).absolutePath())
        << "\"Always export when saving\" stores the folder";

    // A name climbing out of the folder stays inside it.
    QTemporaryDir outer;
    // The folder is two levels deep, so that "../../x.png" taken literally would land on x.png
    // directly in `outer`. That is the path checked below.
    const QString inside = QDir(outer.path()).filePath("a/b");
    ASSERT_TRUE(QDir().mkpath(inside));
    w.layer->setSmartLayerExportSettings(
        {{"export", 1}, {"name", "../../x.png"}, {"frame", ns::stringFromRect(QRectF(0, 0, 10, 10))}});
    AccessoryWindow::spin(3);
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &panel) {
        EXPECT_TRUE(panel.checkBoxState) << "on while a folder is stored";
        panel.checkBoxState = false;
        return inside;
    });
    a->smartExportSingleLayerAction();
    EXPECT_FALSE(QFileInfo::exists(QDir(outer.path()).filePath("x.png")));
    const QStringList written = QDir(inside).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    // Only the ending of the name is fixed; how the climbing part is rewritten is left open.
    EXPECT_TRUE(written.front().endsWith("x.png")) << written.front().toStdString();
    EXPECT_EQ(QDir(w.document->smartExportFolder()).absolutePath(), QDir(folder.path()).absolutePath())
        << "with the box off the stored folder stays";
}

TEST(GVSmartLayerExportAccessory, ItFollowsTheCurrentLayerAndExportAllWritesEverySmartLayer) {
    SmartExportWindow w(QSize(100, 60));
    auto a = w.begin();
    ASSERT_TRUE(a);
    a->nameField()->setText("first.png");
    a->nameField()->setModified(true);
    emit a->nameField()->editingFinished();
    auto second = w.addLayer("second.png");
    w.document->selectLayer(second);
    AccessoryWindow::spin(3);
    EXPECT_EQ(w.canvas->currentAccessory(), a) << "a layer change goes on and the editor stays";
    EXPECT_EQ(a->nameField()->text(), "second.png") << "the layer it reached";
    // The typed name has to stay with the layer it was typed for, even though the same editor now
    // shows another one.
    EXPECT_EQ(w.layer->smartLayerExportSettings().value("name").toString(), "first.png")
        << "the layer it left keeps what was typed";
    QTemporaryDir folder;
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &panel) {
        EXPECT_TRUE(panel.chooseDirectory);
        return folder.path();
    });
    a->exportAllButton()->click();
    AccessoryWindow::spin(3);
    EXPECT_TRUE(second->smartLayerExportSettings().value("export").toBool()) << "Export All turns the box on";
    EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath("first.png")));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath("second.png")));
}

TEST(GVSmartLayerExportAccessory, CommittingLeavesTheCanvasAndTheSettingsSurviveANativeSave) {
    SmartExportWindow w(QSize(120, 80));
    auto a = w.begin();
    ASSERT_TRUE(a);
    a->nameField()->setText("kept@2x.png");
    a->nameField()->setModified(true);
    emit a->nameField()->editingFinished();
    a->doneButton()->click();
    AccessoryWindow::spin(3);
    EXPECT_FALSE(w.canvas->currentAccessory()) << "Done takes the editor off the canvas";
    // A copy taken before the save, so the reopened layer is compared with what was stored when
    // Done was clicked.
    const QVariantMap stored = w.layer->smartLayerExportSettings();
    EXPECT_EQ(stored.value("name").toString(), "kept@2x.png");

    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("kept.orvia");
    ns::Error error;
    ASSERT_TRUE(w.document->saveToFile(path, "com.kestrelloom.orvia", ns::Document::SaveOperationType::SaveAs,
                                       &error))
        << error.description().toStdString();
    auto reopened = GVDocument::create();
    ASSERT_TRUE(reopened->readFromFile(path, "com.kestrelloom.orvia", &error))
        << error.description().toStdString();
    std::shared_ptr<GVLayer> back;
    // The layer is looked up by its stored export name, not by its position, because the test
    // makes no claim about the order of layers in the reopened file.
    for (const auto &layer : reopened->baseGroup()->layers())
        if (layer->smartLayerExportSettings().value("name").toString() == "kept@2x.png") back = layer;
    ASSERT_TRUE(back) << "the settings come back with the file";
    EXPECT_EQ(back->smartLayerExportSettings().value("frame"), stored.value("frame"));
    EXPECT_EQ(back->smartLayerExportSettings().value("export").toInt(), 1);
    // This second document belongs to the test and not to the window helper, so it is closed here.
    reopened->close();
}
