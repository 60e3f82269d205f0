/*
 * Exercises a document's menu commands without a window system menu: items are validated for
 * enablement, title, check state and shortcut, and actions are then performed and their effects
 * read back. A test builds a MenuDocument, which joins a document to a ViewCanvas, and sets the
 * canvas, window or settings before it asks the document about an action. The canvas records what
 * the document does to it, so checks read plain fields such as the zoom, the centring count and
 * the fitted layers. Printing, restoring of the view, automatic adjustments and the add-layer
 * panel are driven the same way. Editors and sheets are replaced by callbacks in one shared hooks
 * object, which has to be reset between tests.
 */
#include "GeometryTestSupport.h"

#include "ci/CIAutoAdjust.h"
#include "ci/CIContext.h"
#include "document/GVDocumentActions.h"
#include "document/GVImageHelpers.h"
#include "document/GVNativeFormat.h"
#include "document/GVPrintInfo.h"
#include "ns/Menu.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A canvas that also shows its view state to the document's commands.
class ViewCanvas : public GeometryCanvas, public GVDocumentViewState {
public:
    bool hasActiveAccessory() const override { return accessory; }
    double zoomScale() const override { return zoom; }
    void setZoomScale(double s) override { zoom = s; }
    // Differs from the default zoom of 1 and from the scales the tests store, so a zoom of 0.25
    // can only have come from the fit.
    double scaleToFit() const override { return 0.25; }
    bool shouldKeepScaleToFit() const override { return keepFit; }
    void setShouldKeepScaleToFit(bool flag) override { keepFit = flag; }
    bool rulersVisible() const override { return rulers; }
    void setRulersVisible(bool flag) override { rulers = flag; }
    // Four different numbers, so a swapped origin or size would show in the encoded string "{{5,
    // 6}, {70, 80}}".
    QRectF visibleRect() const override { return QRectF(5, 6, 70, 80); }
    void centerImageInScrollView() override { ++centred; }
    // Only records the layer and reports success; the layer itself is not scaled. Tests look at
    // the list to learn whether fitting was asked for.
    bool transformLayerToFitCanvas(const std::shared_ptr<GVLayer> &layer) override {
        fitted.push_back(layer);
        return true;
    }

    bool accessory = false;
    double zoom = 1;
    bool keepFit = false;
    bool rulers = false;
    int centred = 0;
    std::vector<std::shared_ptr<GVLayer>> fitted;
};

// A layer that counts as a shape layer.
class FakeShapeLayer : public GVLayer {
public:
    // The type is all that is overridden. It is enough for the document to enable the shape
    // drawing command.
    int layerType() const override { return ShapeLayerType; }
};

// Owns the canvas next to the document, so a test can change the view state through `view` and see
// the next validation react to it.
struct MenuDocument : GeometryDocument {
    MenuDocument(double width = 100, double height = 100) : GeometryDocument(width, height) {
        // The member initializer of `view` has already run when this body starts, so the canvas
        // exists here although it is declared at the end of the struct.
        document->setCanvas(view);
    }
    // The hooks are shared by all documents in the process, and tests install lambdas that capture
    // local variables by reference. Putting back a default object keeps a later test from calling
    // into variables that are gone.
    ~MenuDocument() { GVDocumentActionHooks::shared() = GVDocumentActionHooks(); }
    // Validates an item of the action (tag for the bit-depth items); the item keeps title and state.
    bool validate(ns::MenuItem &item) { return document->validateMenuItem(&item); }
    // Gives the return value of validation alone. The title "x" is a placeholder, and any title or
    // state set on the item is dropped with it.
    bool enabled(const char *action) {
        ns::MenuItem item(QStringLiteral("x"), QString::fromLatin1(action));
        return validate(item);
    }
    // Ignores whether the item is enabled, so titles of disabled items can be checked too. If
    // validation leaves the title alone the result is "x", which makes a missing title visible in
    // the failure message.
    QString title(const char *action) {
        ns::MenuItem item(QStringLiteral("x"), QString::fromLatin1(action));
        validate(item);
        return item.title();
    }
    // An opaque layer of grey levels given per pixel (y up).
    std::shared_ptr<GVBitmapLayer> addGrey(int w, int h, const std::function<float(double, double)> &level) {
        // Four floats for each pixel, rows packed without padding; the stride passed below, w * 16
        // bytes, relies on this.
        std::vector<float> px(size_t(w) * size_t(h) * 4);
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                float *p = &px[(size_t(row) * size_t(w) + size_t(x)) * 4];
                // The level is sampled at the pixel's centre, and rows are stored from the top
                // while y counts upwards. With h = 96, row 0 asks for y = 95.5 and row 95 for y =
                // 0.5.
                p[0] = p[1] = p[2] = level(x + 0.5, h - row - 0.5);
                p[3] = 1;
            }
        // This constructor copies the bytes, so the image data does not depend on `px`, which ends
        // with the function.
        QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size() * 4));
        auto image =
            ci::CIImage::imageWithData(data, size_t(w) * 16, w, h, ci::CIFormat::RGBAf, true, nullptr);
        auto layer = GVBitmapLayer::layerWithCIImage(image, QPointF(0, 0), doc());
        document->baseGroup()->addLayer(layer);
        // Selected so that the layer actions performed next have this layer as their target.
        document->selectLayer(layer);
        return layer;
    }

    std::shared_ptr<ViewCanvas> view = std::make_shared<ViewCanvas>();
};

// The 2nd and 98th percentile of the green component of a layer.
std::pair<float, float> spread(const std::shared_ptr<GVBitmapLayer> &layer) {
    // The extent must hold at least one pixel, because the percentiles below index into the sorted
    // values.
    const QRectF r = layer->CIImage()->extent();
    std::vector<float> px(size_t(r.width() * r.height() * 4));
    // Rendered as floats, so values are not rounded to 8 bits before two spreads are compared.
    ci::CIContext::context()->render(layer->CIImage(), px.data(), ptrdiff_t(r.width() * 16), r,
                                     ci::CIFormat::RGBAf, nullptr);
    std::vector<float> g;
    for (size_t i = 0; i < px.size(); i += 4)
        g.push_back(px[i + 1]);
    std::sort(g.begin(), g.end());
    // Dropping 2% at either end keeps a few stray pixels from deciding the result. For 128 by 96
    // pixels there are 12288 values, and the indexes are 245 and 12042.
    return {g[g.size() / 50], g[g.size() * 49 / 50]};
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(GVDocumentMenuValidation, MergeItemNamesWhatItMerges) {
    MenuDocument d;
    auto bottom =
        d.addSolid(QStringLiteral("Bottom"), QRectF(0, 0, 10, 10), ci::CIColor(1, 0, 0, 1, nullptr));
    auto top = d.addSolid(QStringLiteral("Top"), QRectF(0, 0, 10, 10), ci::CIColor(0, 1, 0, 1, nullptr));
    d->selectLayer(bottom);
    EXPECT_EQ(d.title("mergeCurrentLayerDown:"), QStringLiteral("Merge Down"));
    EXPECT_FALSE(d.enabled("mergeCurrentLayerDown:")) << "nothing below the bottom layer";
    d->selectLayer(top);
    EXPECT_TRUE(d.enabled("mergeCurrentLayerDown:"));
    // With several layers selected the command joins the selection itself, so the title changes
    // and no layer below is needed.
    d->selectLayers({bottom, top});
    EXPECT_EQ(d.title("mergeCurrentLayerDown:"), QStringLiteral("Merge Layers"));
    EXPECT_TRUE(d.enabled("mergeCurrentLayerDown:"));

    // A group without children has nothing of its own to merge, so the command falls back to
    // merging down. Once "Inner" is inside, the same selection reads as merging the group.
    auto group = d.addGroup(QStringLiteral("Group"));
    d->selectLayer(group);
    EXPECT_EQ(d.title("mergeCurrentLayerDown:"), QStringLiteral("Merge Down")) << "an empty group";
    EXPECT_TRUE(d.enabled("mergeCurrentLayerDown:"));
    d.addSolid(QStringLiteral("Inner"), QRectF(0, 0, 5, 5), ci::CIColor(0, 0, 1, 1, nullptr), group);
    d->selectLayer(group);
    EXPECT_EQ(d.title("mergeCurrentLayerDown:"), QStringLiteral("Merge Group"));
    EXPECT_TRUE(d.enabled("mergeCurrentLayerDown:"));
    // A layer right above a group cannot merge down into it.
    auto above = d.addSolid(QStringLiteral("Above"), QRectF(0, 0, 5, 5), ci::CIColor(0, 0, 1, 1, nullptr));
    d->selectLayer(above);
    EXPECT_FALSE(d.enabled("mergeCurrentLayerDown:"));
    // The clicked row of the layers list is the target while its menu is open.
    d.window->rows = {above, group, top, bottom};
    // Rows count from 0, so row 2 is `top`. The selection is still `above`, for which the command
    // was just refused; that it is enabled now shows that the clicked row goes before the
    // selection.
    d.window->clickedRow = 2;
    EXPECT_EQ(d->menuTargetLayer(), top);
    EXPECT_TRUE(d.enabled("mergeCurrentLayerDown:"));
}

TEST(GVDocumentMenuValidation, ArrangeFlattenAndSelectionCommands) {
    MenuDocument d;
    auto base = d.addSolid(QStringLiteral("Base"), QRectF(0, 0, 10, 10), ci::CIColor(1, 0, 0, 1, nullptr));
    d->selectLayer(base);
    EXPECT_FALSE(d.enabled("sendLayerBackward:")) << "the bottom of the top level";
    EXPECT_FALSE(d.enabled("sendLayerToBack:"));
    EXPECT_FALSE(d.enabled("flattenImage:")) << "a single bitmap layer";

    auto group = d.addGroup(QStringLiteral("Group"));
    auto inner =
        d.addSolid(QStringLiteral("Inner"), QRectF(0, 0, 5, 5), ci::CIColor(0, 1, 0, 1, nullptr), group);
    d->selectLayer(inner);
    EXPECT_TRUE(d.enabled("sendLayerBackward:")) << "the bottom of a nested group can leave it";
    EXPECT_TRUE(d.enabled("flattenImage:"));
    // Leaves the group as the only top-level layer. Unlike the lone bitmap layer tested earlier,
    // it can still be flattened.
    base->removeFromGroup();
    EXPECT_TRUE(d.enabled("flattenImage:")) << "a single group";

    // Bringing forward needs a selected row below the top one.
    EXPECT_FALSE(d.enabled("bringLayerForward:"));
    // The list runs from the topmost row down: row 0 has nothing above it to move past, while row
    // 1 does.
    d.window->rows = {group, inner};
    d.window->selectedRow = 0;
    EXPECT_FALSE(d.enabled("bringLayerToFront:"));
    d.window->selectedRow = 1;
    EXPECT_TRUE(d.enabled("bringLayerToFront:"));

    // Trimming out a selection needs one that spans the canvas one way.
    EXPECT_FALSE(d.enabled("trimOutSelection:"));
    // The canvas is 100 by 100, so this selection covers its full height. The 30 by 30 one that
    // follows spans neither direction and is refused, yet it still serves for pasting into.
    d.view->selection = QRectF(10, 0, 30, 100);
    EXPECT_TRUE(d.enabled("trimOutSelection:"));
    d.view->selection = QRectF(10, 10, 30, 30);
    EXPECT_FALSE(d.enabled("trimOutSelection:"));
    EXPECT_TRUE(d.enabled("pasteInto:"));

    // An active on-canvas operation disables the canvas commands.
    EXPECT_TRUE(d.enabled("trimToEdges:"));
    // `trimToEdges:` was enabled just before with the same selection, so this flag alone is what
    // turns it off.
    d.view->accessory = true;
    for (const char *action : {"trimToEdges:", "flipCanvasVerticalAction:", "newLayerFromSelection:",
                               "toggleMarchingAntsSelection:"})
        EXPECT_FALSE(d.enabled(action)) << action;
}

TEST(GVDocumentMenuValidation, DistributeWithManyLayersAndTheCameraItem) {
    MenuDocument d;
    EXPECT_FALSE(d.enabled("alignLayerVerticalDistributeCenter:"));
    std::vector<std::shared_ptr<GVLayer>> layers;
    // The remainders keep every layer on the 100 by 100 canvas, with far edges at 91 and 71 at
    // most. The pair of remainders repeats only after 630 steps, so the 300 origins all differ.
    for (int i = 0; i < 300; ++i)
        layers.push_back(
            d.addSolid(QString::number(i), QRectF(i % 90, i % 70, 2, 2), ci::CIColor(1, 0, 0, 1, nullptr)));
    d->selectLayers(layers);
    EXPECT_TRUE(d.enabled("alignLayerVerticalDistributeCenter:"));
    EXPECT_TRUE(d.enabled("alignLayerHorizontalDistributeCenter:"));
    EXPECT_EQ(d.title("newImageFromSelectedLayers:"), QStringLiteral("New Image From Selected Layers"));
    EXPECT_FALSE(d.enabled("newLayerFromCameraAction:")) << "no camera search here";
    // The first layer was named "0" by the loop, and with one layer selected the title quotes that
    // name.
    d->selectLayer(layers.front());
    EXPECT_EQ(d.title("newImageFromSelectedLayers:"), QStringLiteral("New Image From “0”"));
}

TEST(GVDocumentMenuValidation, DrawModeCyclesAndBitDepthIsChecked) {
    MenuDocument d;
    d.addSolid(QStringLiteral("Pixels"), QRectF(0, 0, 10, 10), ci::CIColor(1, 0, 0, 1, nullptr));
    EXPECT_EQ(d.title("toggleViewShapeOutlines:"), QStringLiteral("Draw Shape Vectors"));
    EXPECT_FALSE(d.enabled("toggleViewShapeOutlines:")) << "no shape layers in mode 0";
    // Added straight to the base group; its presence in the document is what enables the item, as
    // the selection is not touched here.
    d->baseGroup()->addLayer(std::make_shared<FakeShapeLayer>());
    EXPECT_TRUE(d.enabled("toggleViewShapeOutlines:"));

    const QStringList expected{QStringLiteral("Draw Shape Outlines"), QStringLiteral("Draw Shape Pixels"),
                               QStringLiteral("Draw Shape Vectors")};
    // The mode steps 0, 2, 1, 0, and the title announces the step to come: in mode 0 it offers
    // vectors, and performing it leads to mode 2, where the title offers outlines.
    const int modes[] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(d->performMenuAction(QStringLiteral("toggleViewShapeOutlines:")));
        EXPECT_EQ(d->drawMode(), modes[i]);
        EXPECT_EQ(d.title("toggleViewShapeOutlines:"), expected[i]);
    }

    // Validates a fresh item for each depth and gathers the tags that come back checked. Comparing
    // the whole list proves that one depth is checked and the other two are not. EXPECT is used
    // since ASSERT cannot be used in a function that returns a value.
    auto checkedTags = [&d] {
        QList<qint64> tags;
        for (qint64 tag : {8, 16, 32}) {
            ns::MenuItem item(QStringLiteral("x"), QStringLiteral("setBitDepthAction:"));
            item.setTag(tag);
            EXPECT_TRUE(d.validate(item));
            if (item.state() == ns::MenuItem::OnState) tags << tag;
        }
        return tags;
    };
    EXPECT_EQ(checkedTags(), QList<qint64>{8});
    // The action reads the wanted depth from the sender's tag, so the item has to be passed along.
    ns::MenuItem sixteen(QStringLiteral("16"), QStringLiteral("setBitDepthAction:"));
    sixteen.setTag(16);
    ASSERT_TRUE(d->performMenuAction(QStringLiteral("setBitDepthAction:"), &sixteen));
    EXPECT_EQ(checkedTags(), QList<qint64>{16});
}

TEST(GVDocumentMenuValidation, TitlesAndChecksFollowTheSettings) {
    MenuDocument d;
    EXPECT_EQ(d.title("toggleShowGrid:"), QStringLiteral("Show Grid"));
    d->setShowsGrid(true);
    EXPECT_EQ(d.title("toggleShowGrid:"), QStringLiteral("Hide Grid"));
    // The same setting appears in two forms: the toggle item changes its title, while this item
    // carries a check mark. The item is kept in a variable because the state is read after
    // validation.
    ns::MenuItem grid(QStringLiteral("x"), QStringLiteral("showsGridMenuAction:"));
    d.validate(grid);
    EXPECT_EQ(grid.state(), ns::MenuItem::OnState);
    ns::MenuItem guides(QStringLiteral("x"), QStringLiteral("toggleSnapToGuides:"));
    d.validate(guides);
    EXPECT_EQ(guides.state(), ns::MenuItem::OffState);
    EXPECT_EQ(d.title("lockGuidesAction:"), QStringLiteral("Lock Guides"));
    EXPECT_EQ(d.title("exportAction:"), QStringLiteral("Export (Web & Other)…"));
    EXPECT_EQ(d.title("copyMerged:"), QStringLiteral("Copy Merged"));
    {
        ScopedPreference ants(QStringLiteral("drawMarchingAntsSelection"), true);
        // The title names what the command would switch to, not what is shown now, so it offers
        // the clipped view while marching ants are on.
        EXPECT_EQ(d.title("toggleMarchingAntsSelection:"), QStringLiteral("View Selection Clipped Out"));
        d->toggleMarchingAntsSelection();
        EXPECT_EQ(d.title("toggleMarchingAntsSelection:"), QStringLiteral("View Selection as Marching Ants"));
    }
    // Validation also sets the shortcut's modifiers on the item, so the mask is read only after
    // `validate` has run.
    ns::MenuItem saveAs(QStringLiteral("Save As…"), QStringLiteral("saveDocumentAs:"));
    EXPECT_TRUE(d.validate(saveAs));
    EXPECT_EQ(saveAs.keyEquivalentModifierMask(),
              quint64(ns::MenuItem::CommandKeyMask | ns::MenuItem::ShiftKeyMask));
    // Actions the document does not know are left to the rest of the chain.
    EXPECT_FALSE(d.enabled("someoneElsesAction:"));
}

TEST(GVDocumentPrinting, ScalesToFitThePageAndRefusesAnUnusableResolution) {
    MenuDocument d(720, 720);
    d.addSolid(QStringLiteral("Red"), QRectF(0, 0, 720, 720), ci::CIColor(1, 0, 0, 1, nullptr));
    GVPrintInfo info;
    // Narrower than the 720-point image but taller, so the width is what limits the scale.
    info.paperSize = QSizeF(500, 900);
    d->setPrintInfo(info);

    // At 72 pixels per inch a pixel is one point, so the image is 720 points wide and shrinks by
    // 500 / 720, about 0.694, to fill the paper's width.
    d->setDPI(72);
    auto operation = d->printOperationWithSettings({});
    ASSERT_TRUE(operation);
    EXPECT_NEAR(operation->printInfo().scalingFactor, 500.0 / 720.0, 1e-9);
    EXPECT_EQ(operation->imageSize(), QSizeF(720, 720));
    // The picture lands centred on the page, in its colours.
    const QRectF placed = operation->imageRectOnPage();
    EXPECT_NEAR(placed.width(), 500, 1e-6);
    // The scaled picture is 500 points high on a 900-point page, which leaves 200 above and below
    // it.
    EXPECT_NEAR(placed.y(), (900 - 500) / 2.0, 1e-6);
    // One pixel for each point of the paper, so page positions can be read as pixel coordinates.
    QImage page(500, 900, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    operation->drawPage(painter, 1.0);
    // Painting has to end before the pixels are read back from the image.
    painter.end();
    EXPECT_EQ(QColor(page.pixel(250, 450)), QColor(255, 0, 0));
    // Row 100 lies in the blank strip above the picture, which covers rows 200 to 700.
    EXPECT_EQ(QColor(page.pixel(250, 100)), QColor(Qt::white));

    // 720 pixels at 144 per inch make 360 points, which fits the paper, so the factor stops at 1
    // rather than growing to 500 / 360.
    d->setDPI(144);
    operation = d->printOperationWithSettings({});
    ASSERT_TRUE(operation);
    EXPECT_DOUBLE_EQ(operation->printInfo().scalingFactor, 1.0) << "a 360-point image is never enlarged";
    // Twice 360 points is 720, wider than the paper. A factor given in the settings is therefore
    // not reduced to fit.
    operation = d->printOperationWithSettings({{QStringLiteral("scalingFactor"), 2.0}});
    ASSERT_TRUE(operation);
    EXPECT_DOUBLE_EQ(operation->printInfo().scalingFactor, 2.0) << "a given factor is kept";

    // A refused resolution yields a null operation and fills in the error, whose domain, code and
    // text are all checked.
    d->setDPI(0.5);
    ns::Error error;
    EXPECT_FALSE(d->printOperationWithSettings({}, &error));
    EXPECT_EQ(error.domain(), QStringLiteral("Orvia"));
    EXPECT_EQ(error.code(), 3);
    EXPECT_EQ(error.description(),
              QStringLiteral("The image resolution is invalid and cannot be used for printing."));

    // The operation prints onto a printer: a PDF printer gets one page of the paper's size.
    QTemporaryDir folder;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("printed.pdf")));
    // Brings back a usable resolution, as the 0.5 set above would make the next operation null.
    d->setDPI(72);
    operation = d->printOperationWithSettings({});
    ASSERT_TRUE(operation);
    ASSERT_TRUE(operation->printOnPrinter(printer));
    // Read back at 72 pixels per inch, the page has one pixel per point, hence 500 by 900. The
    // invalid colour leaves the background unpainted, so blank paper shows as alpha 0 below.
    const cg::ImageRef printed =
        GVCreateCGImageFromPDFData(readAll(folder.filePath(QStringLiteral("printed.pdf"))), 1, 72, QColor());
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->width(), 500u);
    EXPECT_EQ(printed->height(), 900u);
    const auto centre = pixelAt(printed, 250, 450);
    EXPECT_GE(centre[0], 250);
    EXPECT_LE(centre[1], 5);
    EXPECT_EQ(pixelAt(printed, 250, 100)[3], 0) << "nothing printed above the picture";

    // The print information is saved with the document.
    const QString file = folder.filePath(QStringLiteral("printed.orvia"));
    ASSERT_TRUE(d->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // A second document reads the file, so the comparison tests what was written and not what the
    // first one still holds in memory.
    auto reopened = GVDocument::create();
    ASSERT_TRUE(reopened->initWithContentsOfFile(file, GVOrviaTypeIdentifier));
    EXPECT_TRUE(reopened->printInfo() == info);
    reopened->close();

    // Changing the print information is one undo step.
    d.endEvent();
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Change Print Info"));
    // Goes through the property list form and back without a file, so a lost field would show here
    // even apart from saving.
    GVPrintInfo round = GVPrintInfo::fromPropertyList(info.propertyList());
    EXPECT_TRUE(round == info);
}

TEST(GVDocumentRestoration, StoresTheViewAndRestoresItCentred) {
    MenuDocument d;
    d.view->zoom = 2;
    d.view->rulers = true;
    d->setAutosavesInPlace(false);
    EXPECT_TRUE(d->encodeRestorableState().isEmpty()) << "an untitled document that does not autosave";
    d->setAutosavesInPlace(true);
    // Captured while the zoom is 2 and the rulers are on; it is used again further down, after
    // both have been changed.
    const QVariantMap state = d->encodeRestorableState();
    EXPECT_EQ(state.value(QStringLiteral("lastScale")).toDouble(), 2.0);
    EXPECT_EQ(state.value(QStringLiteral("rulersVisible")).toBool(), true);
    EXPECT_EQ(state.value(QStringLiteral("visibleRect")).toString(), QStringLiteral("{{5, 6}, {70, 80}}"));
    EXPECT_EQ(state.value(QStringLiteral("shouldKeepScaleToFit")).toBool(), false);

    // Without "lastScale" the scale stays and the image is still centred.
    d.view->zoom = 3;
    d->restoreState({{QStringLiteral("rulersVisible"), false}});
    EXPECT_EQ(d.view->zoom, 3);
    EXPECT_FALSE(d->restoredScale());
    EXPECT_EQ(d.view->centred, 1);
    EXPECT_FALSE(d.view->rulers);

    // The full state from above: its scale of 2 applies because its keep-to-fit flag is false.
    d->restoreState(state);
    EXPECT_EQ(d.view->zoom, 2);
    EXPECT_TRUE(d->restoredScale());
    EXPECT_TRUE(d.view->rulers);
    // Both keys are given and disagree. The result is the canvas's own fit of 0.25, not the stored
    // 4.
    d->restoreState({{QStringLiteral("lastScale"), 4.0}, {QStringLiteral("shouldKeepScaleToFit"), true}});
    EXPECT_EQ(d.view->zoom, 0.25) << "keeping the fit wins over the stored scale";
    EXPECT_TRUE(d.view->keepFit);
}

TEST(GVDocumentAutoAdjust, AutoEnhanceWidensALowContrastLayerInOneStep) {
    MenuDocument d(128, 96);
    // A diagonal ramp: x + y runs from 1 to 223 over the pixel centres, so the greys lie between
    // about 0.35 and 0.55 and leave much room for stretching.
    auto layer = d.addGrey(128, 96, [](double x, double y) { return float(0.35 + 0.2 * (x + y) / 224); });
    const auto before = spread(layer);
    // Closes the event that built the layer, so the undo further down takes back the enhancement
    // and not the layer as well.
    d.endEvent();
    EXPECT_TRUE(d.enabled("autoEnhanceLayerAction:"));
    ASSERT_TRUE(d->performMenuAction(QStringLiteral("autoEnhanceLayerAction:")));
    d.endEvent();
    const auto after = spread(layer);
    // The enhancement must more than double the spread between the two percentiles; the exact
    // levels are left open.
    EXPECT_GT(after.second - after.first, 2 * (before.second - before.first));
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Auto Enhance Layer"));
    // A single undo has to bring both percentiles back, which shows that the whole adjustment was
    // recorded as one step.
    d.undo().undo();
    const auto undone = spread(layer);
    EXPECT_NEAR(undone.first, before.first, 1e-3);
    EXPECT_NEAR(undone.second, before.second, 1e-3);
}

TEST(GVDocumentAutoAdjust, AutoLevelStraightensAHorizonOrSaysThereIsNone) {
    MenuDocument d(400, 300);
    // The edge between dark and light rises by 5 degrees through the centre of the layer: it is at
    // y = 132.5 on the left side, 150 in the middle and 167.5 on the right.
    const double slope = std::tan(5 * M_PI / 180);
    auto layer = d.addGrey(
        400, 300, [slope](double x, double y) { return y > 150 + (x - 200) * slope ? 0.8f : 0.15f; });
    d->autoLevelLayerAction();
    // Starts far outside the accepted half degree, so an angle that was never written could not
    // pass for a level one.
    double angle = 99;
    ASSERT_TRUE(
        ci::dominantHorizonAngle(layer->CIImage()->imageByCroppingToRect(QRectF(100, 90, 200, 120)), &angle));
    EXPECT_NEAR(angle, 0, 0.5);
    EXPECT_TRUE(d.view->notices.isEmpty());

    MenuDocument flat(64, 64);
    // The only edge is vertical, at x = 32, so there is no horizon to find.
    auto plain = flat.addGrey(64, 64, [](double x, double) { return x < 32 ? 0.2f : 0.7f; });
    flat.endEvent();
    // Remembered beforehand, since adding the layer may already have left a title; an equal title
    // afterwards means no new undo step was recorded.
    const auto undoTitle = flat.undo().undoActionName();
    flat->autoLevelLayerAction();
    flat.endEvent();
    EXPECT_EQ(flat.view->notices, QStringList{QStringLiteral("Nothing found to auto-level.")});
    EXPECT_EQ(flat.view->kinds, std::vector<int>{2});
    EXPECT_EQ(flat.undo().undoActionName(), undoTitle) << "nothing changed";
    EXPECT_EQ(plain->CIImage()->extent(), QRectF(0, 0, 64, 64));
}

TEST(GVDocumentMenuActions, ActionsReachTheHooksOfTheirEditorsAndSheets) {
    MenuDocument d;
    auto layer = d.addSolid(QStringLiteral("Layer"), QRectF(0, 0, 10, 10), ci::CIColor(1, 0, 0, 1, nullptr));
    d->selectLayer(layer);
    QStringList calls;
    auto &hooks = GVDocumentActionHooks::shared();
    hooks.showFilterEditor = [&calls](GVDocument &, const QString &name) { calls << name; };
    hooks.showFillSheet = [&calls](GVDocument &) { calls << QStringLiteral("fill"); };
    hooks.setLevelsAutomatically = [&calls](GVDocument &, const ci::CIImagePtr &image) {
        // A missing image would be logged as -1, so the entry "auto levels 10" shows that the
        // action passed on the image of the 10-pixel-wide layer.
        calls << QStringLiteral("auto levels %1").arg(image ? image->extent().width() : -1);
        return true;
    };
    // Seven actions leave six entries. Auto levels gives two, opening the levels editor before the
    // automatic pass, while the last two actions have no callback set here and log nothing, yet
    // still count as performed.
    for (const char *action : {"showLevels:", "showCurves:", "adjustColorsAction:", "fillAction:",
                               "performAutoLevels:", "showColorProfileSheetAction:", "openNewViewAction:"})
        EXPECT_TRUE(d->performMenuAction(QString::fromLatin1(action))) << action;
    EXPECT_EQ(calls, (QStringList{QStringLiteral("GVLevelsZaredaFilter"), QStringLiteral("GVCurvesFilter"),
                                  QStringLiteral("CIColorControls"), QStringLiteral("fill"),
                                  QStringLiteral("GVLevelsZaredaFilter"), QStringLiteral("auto levels 10")}));
    // False means the action is unknown to the document, which differs from a known action whose
    // hook is empty.
    EXPECT_FALSE(d->performMenuAction(QStringLiteral("someoneElsesAction:")));
}

TEST(GVDocumentMenuActions, AddLayerPanelAddsEveryReadableFileAndFitsOneLargeOne) {
    MenuDocument d(100, 80);
    QTemporaryDir folder;
    QImage small(20, 10, QImage::Format_ARGB32);
    small.fill(Qt::blue);
    // Larger than the 100 by 80 canvas in both directions, whereas the small image fits inside it.
    QImage large(300, 200, QImage::Format_ARGB32);
    large.fill(Qt::green);
    const QString smallPath = folder.filePath(QStringLiteral("small.png"));
    const QString largePath = folder.filePath(QStringLiteral("large.png"));
    const QString brokenPath = folder.filePath(QStringLiteral("broken.png"));
    ASSERT_TRUE(small.save(smallPath));
    ASSERT_TRUE(large.save(largePath));
    QFile broken(brokenPath);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    // Closing writes the buffered text out, so the document finds a file that exists and has an
    // image suffix but no image in it.
    broken.close();

    QStringList chosen{smallPath, brokenPath, largePath};
    // Captures the list by reference, so assigning to `chosen` later changes what the next panel
    // returns without installing the hook again.
    GVDocumentActionHooks::shared().runAddLayerPanel = [&chosen](GVDocument &) { return chosen; };
    d->openAddLayerAction();
    // The broken file is skipped without stopping the ones after it, and layers are named after
    // their files without the suffix.
    EXPECT_EQ(d.topNames(), (QStringList{QStringLiteral("small"), QStringLiteral("large")}));
    EXPECT_TRUE(d.view->fitted.empty()) << "several files are never fitted";

    chosen = {largePath};
    d->openAddLayerAction();
    ASSERT_EQ(d.view->fitted.size(), 1u);
    EXPECT_EQ(d.view->fitted.front()->layerName(), QStringLiteral("large"));
    chosen = {};
    d->openAddLayerAction();
    // Two layers came from the first panel and one from the second; the empty list adds none.
    EXPECT_EQ(d->baseGroup()->layers().size(), 3u) << "a cancelled panel adds nothing";
}

TEST(GVDocumentMenuActions, DescriptionAndScratchData) {
    MenuDocument d;
    d->setSessionUUID(QStringLiteral("S-1"));
    const QString untitled = d->description();
    // The object's address follows the prefix and changes from run to run, so only the text around
    // it is compared.
    EXPECT_TRUE(untitled.startsWith(QStringLiteral("<GVDocument p=\"0x"))) << untitled.toStdString();
    EXPECT_TRUE(untitled.endsWith(QStringLiteral("\"  sessionUUID=\"S-1\">"))) << untitled.toStdString();
    // With a path, the last component appears as the name; without one, the attribute is left out
    // entirely.
    d->setFilePath(QStringLiteral("/tmp/some/picture.orvia"));
    EXPECT_TRUE(d->description().contains(QStringLiteral("\" name=\"picture.orvia\" sessionUUID=\"S-1\">")));

    // A key that was never set and one that was removed both give an invalid variant, so callers
    // test isValid() rather than compare with a default.
    EXPECT_FALSE(d->temporaryDataForKey(QStringLiteral("k")).isValid());
    d->setTemporaryData(5, QStringLiteral("k"));
    EXPECT_EQ(d->temporaryDataForKey(QStringLiteral("k")).toInt(), 5);
    d->removeTemporaryDataForKey(QStringLiteral("k"));
    EXPECT_FALSE(d->temporaryDataForKey(QStringLiteral("k")).isValid());
}
