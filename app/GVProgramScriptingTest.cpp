// The document's scripting commands in the whole program: a document window with its canvas, the
// tool palette, the filters and the encoder, the events dispatched as the session bus hands them
// over. Selections combine on the real canvas, fill leaves the palette's colours alone, appended
// filters read their colour and position parameters, the web export encodes through the encoder.

#include "GVProgramTestSupport.h"

#include "ae/AppleEvent.h"
#include "ae/ObjectReference.h"
#include "canvas/GVCanvas.h"
#include "ci/CIColor.h"
#include "ci/CIVector.h"
#include "document/GVDocumentScripting.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeLayerScripting.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFilterInterface.h"
#include "layers/GVLayerScripting.h"
#include "ns/ObjectRuntime.h"
#include "ns/UndoManager.h"
#include "ns/tests/LogTestSupport.h"
#include "window/GVToolPaletteController.h"

#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrl>
#include <unistd.h>

namespace {

// Fixture for the scripting tests. A test opens an untitled document, sends it events through
// send() and then looks in two places: the reply's parameters for the answer or error, and the
// live document, canvas or palette for the effect. The helpers are shared with the script tests
// further down, which derive from this class.
class ProgramScripting : public ProgramTest {
protected:
    // The base set-up runs first, because the entry is installed with the delegate that the
    // fixture inherits. The step is skipped when there is no shared application, so the pointer is
    // tested before use.
    void SetUp() override {
        ProgramTest::SetUp();
        if (auto *app = GVApplication::sharedApplication())
            app->installScriptingEntry(delegate, ns::UserDefaults::standardUserDefaults());
    }
    // The event as the bus hands it over from a caller of our own user; the reply's parameters.
    QVariantMap send(const QString &eventClass, const QString &eventID, const QVariantMap &parameters) {
        // The reply is shared with the dispatcher, which fills its parameters while this side
        // keeps it alive to read them afterwards.
        auto reply = std::make_shared<ae::EventReply>();
        // A true result means that the event found its handler, not that the command succeeded:
        // setting a width of 0.5 dispatches fine and still answers -10000. Failures of the command
        // itself are therefore looked for under ErrorNumberKeyword in the returned map. The user
        // id passed here is the test process's own.
        EXPECT_TRUE(ae::EventManager::sharedManager().dispatch(
            ae::AppleEvent{eventClass, eventID, parameters}, getuid(), reply))
            << eventID.toStdString();
        // The event loop turns before the parameters are read, so work that the command queued can
        // finish and show in both the reply and the document.
        spinEvents(10);
        return reply->parameters;
    }
    // The fields alternate key and value in one flat list: {"inputCenter", value} makes a record
    // with the single field inputCenter.
    static QVariant record(const QVariantList &fields) { return ae::recordDescriptor(fields); }
    // Gives null when the document's canvas is of another class, so callers assert the result
    // before using it. The pointer is borrowed from the document and must not outlive it.
    static GVCanvas *canvasOf(const std::shared_ptr<GVDocument> &document) {
        return dynamic_cast<GVCanvas *>(document->canvas().get());
    }
};

TEST_F(ProgramScripting, FramesCombineOnTheCanvasAndFillLeavesThePaletteAlone) {
    auto document = openUntitled(QSizeF(40, 40));
    ASSERT_TRUE(document);
    GVCanvas *canvas = canvasOf(document);
    ASSERT_TRUE(canvas);
    // Rect is x, y, width, height, with y counted from the bottom of the canvas. This one has a
    // height of 10 but no width, and it runs first, while nothing is selected, so a selection
    // afterwards could come from nothing else.
    send("Orvd", "SFrm", {{"Rect", QVariantList{0, 0, 0, 10}}});
    EXPECT_FALSE(canvas->hasSelection()) << "a frame of width 0 selects nothing";
    send("Orvd", "SFrm", {{"Rect", QVariantList{0, 0, 20, 20}}});
    ASSERT_TRUE(canvas->hasSelection());
    EXPECT_EQ(canvas->selectionBounds(), QRectF(0, 0, 20, 20));
    // Mode 2 subtracts the lower half.
    send("Orvd", "SFrm", {{"Rect", QVariantList{0, 0, 20, 10}}, {"Mode", 2}});
    // The selection covered y 0 to 20 and the subtracted frame y 0 to 10, both 20 wide, so the
    // band from y 10 to 20 is left.
    EXPECT_EQ(canvas->selectionBounds(), QRectF(0, 10, 20, 10));

    GVToolPaletteController *palette = controllerOf(document)->paletteController();
    ASSERT_TRUE(palette);
    // Taken before the fill, since the colour travels in the event and must not end up as the
    // palette's own.
    const QColor fillBefore = palette->fillColor().toQColor();
    // Components run from 0 to 65535, alpha last. 32768 / 65535 is just over one half, which in 8
    // bits is about 128; the alpha check below allows 2 either way for rounding.
    const QVariantMap reply = send("Orvd", "Fill", {{"Colr", QVariantList{65535, 0, 0, 32768}}});
    EXPECT_FALSE(reply.contains(ae::ErrorNumberKeyword));
    EXPECT_EQ(palette->fillColor().toQColor(), fillBefore) << "the palette's fill colour is as it was";
    const QImage image = document->newCGImage()->toQImage(QImage::Format_ARGB32);
    // Canvas y runs up: the selected band (y 10 … 20) is rows 20 … 30 of the image.
    const QColor inside = image.pixelColor(5, 25);
    EXPECT_EQ(inside.red(), 255);
    EXPECT_NEAR(inside.alpha(), 128, 2);
    // Row 35 of the 40 rows lies at y 4 to 5, in the half that mode 2 took out of the selection.
    // The pixel at x 30 in the next check is level with the band but beyond its right edge at 20.
    EXPECT_EQ(image.pixelColor(5, 35).alpha(), 0) << "outside the selection nothing is filled";
    EXPECT_EQ(image.pixelColor(30, 25).alpha(), 0);
    // Deselect and invert go to the canvas.
    send("Orvd", "Dsel", {});
    EXPECT_FALSE(canvas->hasSelection());
}

TEST_F(ProgramScripting, AppendedFiltersReadColoursAndPositions) {
    auto document = openUntitled(QSizeF(40, 40));
    ASSERT_TRUE(document);
    auto layer = document->currentLayer();
    ASSERT_TRUE(layer);
    struct Case {
        // The filter's name and the parameter to set; the same key is used to read the value back
        // from the layer's filter.
        QString filter, key;
        // Sent exactly as it stands, as text or as a list of numbers, because the form decides how
        // the parameter is read.
        QVariant value;
        QVariant expected; // none: the key keeps the filter's default
    };
    // Colours may be "#ff0000" or three components from 0 to 1, which get alpha 1. The list of two
    // numbers is expected as opaque green, not as a grey with alpha. A position is taken from a
    // list of two numbers, while the text "10 10" is not.
    const Case cases[] = {
        {"CIFalseColor", "inputColor0", QStringLiteral("#ff0000"),
         QVariant::fromValue(ci::CIColor(1, 0, 0, 1))},
        {"CIFalseColor", "inputColor0", QVariantList{0.5, 0.5}, QVariant::fromValue(ci::CIColor(0, 1, 0, 1))},
        {"CIFalseColor", "inputColor0", QVariantList{0.0, 0.0, 1.0},
         QVariant::fromValue(ci::CIColor(0, 0, 1, 1))},
        {"CIRadialGradient", "inputCenter", QStringLiteral("10 10"), QVariant()},
        {"CIRadialGradient", "inputCenter", QVariantList{10.0, 12.0},
         QVariant::fromValue(ci::CIVector::vectorWithX(10, 12))},
    };
    for (const Case &c : cases) {
        // The filters pile up on the one layer over the passes, so each pass measures its own
        // starting length and expects exactly one more.
        const size_t before = layer->styleChain().size();
        const QVariantMap reply =
            send("Orvd", "AFlt", {{"Name", c.filter}, {"Prms", record({c.key, c.value})}});
        EXPECT_FALSE(reply.contains(ae::ErrorNumberKeyword))
            << reply.value(ae::ErrorStringKeyword).toString().toStdString();
        ASSERT_EQ(layer->styleChain().size(), before + 1) << c.filter.toStdString();
        // The newest filter stands at the front of the chain. Reading the back instead would look
        // at the filter of the first case again, and the second case would find red where green is
        // expected.
        const auto filter = layer->styleChain().front();
        const QVariant value = filter->valueForKey(c.key);
        if (!c.expected.isValid()) {
            // The default centre is not pinned here; the check is just that the value is not the
            // two-component vector (10, 10) that the text would have given.
            const ci::CIVector center = value.value<ci::CIVector>();
            EXPECT_FALSE(center.count() == 2 && center.X() == 10 && center.Y() == 10)
                << "a text position is dropped";
        } else if (c.expected.canConvert<ci::CIColor>() && c.key.startsWith("inputColor")) {
            // Components are compared one by one with a tolerance of 1e-6, as they may have passed
            // through single precision. Alpha is left out of the comparison.
            const ci::CIColor got = value.value<ci::CIColor>();
            const ci::CIColor want = c.expected.value<ci::CIColor>();
            EXPECT_NEAR(got.red(), want.red(), 1e-6) << c.value.toString().toStdString();
            EXPECT_NEAR(got.green(), want.green(), 1e-6);
            EXPECT_NEAR(got.blue(), want.blue(), 1e-6);
        } else {
            EXPECT_EQ(value.value<ci::CIVector>(), c.expected.value<ci::CIVector>());
        }
    }
}

TEST_F(ProgramScripting, TheWebExportEncodesThroughTheEncoder) {
    auto document = openUntitled(QSizeF(100, 60));
    ASSERT_TRUE(document);
    // The export names a file: it runs with the user's permission.
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // The user's setting is read before it is overwritten, so that it can be put back.
    const bool allowed = defaults.boolForKey(QStringLiteral("enableScriptRun"));
    defaults.setBool(true, QStringLiteral("enableScriptRun"));
    // Puts the permission back from its destructor, so it is restored however the test is left,
    // including the early return of a failed ASSERT. Otherwise later tests would run with scripts
    // allowed.
    struct Restore {
        bool value;
        ~Restore() {
            ns::UserDefaults::standardUserDefaults().setBool(value, QStringLiteral("enableScriptRun"));
        }
    } restore{allowed};
    QTemporaryDir dir;
    const QString zero = dir.filePath("zero.png");
    // A width of 0 is raised to 1 pixel and is no error. This call names the file by a file URL,
    // the later ones by a plain path; both forms are accepted. An unreadable or absent file would
    // load as a null image of width 0, so the width of 1 also proves that something was written.
    QVariantMap reply = send("Orvd", "WebX", {{"Wdth", 0}, {"file", QUrl::fromLocalFile(zero).toString()}});
    EXPECT_FALSE(reply.contains(ae::ErrorNumberKeyword))
        << reply.value(ae::ErrorStringKeyword).toString().toStdString();
    EXPECT_EQ(QImage(zero).width(), 1);
    const QString half = dir.filePath("half.png");
    // With the width alone given, the height follows the proportions of the canvas: 60 × 50 / 100
    // = 30.
    send("Orvd", "WebX", {{"Wdth", 50}, {"file", half}});
    EXPECT_EQ(QImage(half).size(), QSize(50, 30));
    const QString jpeg = dir.filePath("photo.jpg");
    // Without Wdth the export keeps the canvas size, 100 × 60. The check covers the size and that
    // the file can be read as an image, not the effect of the quality.
    send("Orvd", "WebX", {{"Ftyp", "public.jpeg"}, {"Qual", 80}, {"file", jpeg}});
    EXPECT_EQ(QImage(jpeg).size(), QSize(100, 60));
}

TEST_F(ProgramScripting, ConvertSelectionToShapeAddsTheFramesPathToAShapeLayer) {
    auto document = openUntitled(QSizeF(60, 40));
    ASSERT_TRUE(document);
    send("Orvd", "SFrm", {{"Rect", QVariantList{10, 10, 20, 10}}});
    GVCanvas *canvas = canvasOf(document);
    // Conversion needs a selection to work on, so the test stops here if the frame did not arrive,
    // rather than failing later on the layer count.
    ASSERT_TRUE(canvas && canvas->hasSelection());
    const size_t before = document->layers().size();
    // Called on the canvas directly, not by an event. The document had no shape layer, so one is
    // added for the path and becomes the current layer; its bounds are then those of the frame,
    // 10, 10, 20, 10.
    canvas->convertSelectionToShape();
    spinEvents(20);
    ASSERT_EQ(document->layers().size(), before + 1);
    auto shape = document->currentLayer();
    ASSERT_TRUE(shape && shape->isShape());
    EXPECT_EQ(GVLayerScripting::scriptingBounds(*shape), (QList<int>{10, 10, 20, 10}));
}

TEST_F(ProgramScripting, CallFilterPresetWithAnUnknownNameShowsItsAlert) {
    auto document = openUntitled(QSizeF(20, 20));
    ASSERT_TRUE(document);
    // Must exist before the event is sent: it answers the alert with OK and records its message,
    // so no one has to press a button.
    AlertAnswers answers({"OK"});
    send("Orvd", "CPre", {{"PNam", "  No Such Preset "}});
    EXPECT_TRUE(answers.messages().contains("Preset Not Found"))
        << answers.messages().join(", ").toStdString();
}

} // namespace

namespace {

// References as other programs build them: a property of a container, an element of a collection.
QVariant reference(const QString &key, const QString &form, const QVariant &selector,
                   const QVariant &from = {}) {
    // An object reference has four fields: key names the collection, form says how the object is
    // chosen, seld holds the index, code or range for that form, and from is the container. With
    // no container given, from is the null descriptor, which stands for the application itself; a
    // reference to a document starts there.
    return QVariant::fromValue(
        ae::Descriptor{QStringLiteral("obj "),
                       QVariantMap{{QStringLiteral("key"), key},
                                   {QStringLiteral("form"), form},
                                   {QStringLiteral("seld"), selector},
                                   {QStringLiteral("from"), from.isValid() ? from : ae::nullDescriptor()}}});
}
QVariant property(const QString &code, const QVariant &from) {
    // A property belongs to no collection, so key stays empty and the four-letter code goes into
    // seld.
    return reference(QString(), QStringLiteral("prop"), code, from);
}
// A value that is no descriptor gives an empty map, so a wrong answer reads as 0 or an empty text
// and fails a comparison instead of stopping the test.
QVariantMap fieldsOf(const QVariant &value) {
    ae::Descriptor descriptor;
    return ae::isDescriptor(value, &descriptor) ? descriptor.value.toMap() : QVariantMap();
}

TEST_F(ProgramScripting, GetAndSetReadAndWriteTheDocumentsWidthHeightAndCurrentLayer) {
    auto document = openUntitled(QSizeF(300, 200));
    ASSERT_TRUE(document);
    // Indexes count from 0, so this is the first document, and index 7 further down asks for an
    // eighth.
    const QVariant doc = reference(QStringLiteral("documents"), QStringLiteral("indx"), 0);
    // The direct object has two uses: in the event it carries the reference to read or write, and
    // in the reply to "getd" it carries the answer.
    const QString dash = ae::DirectObjectKeyword;
    EXPECT_EQ(send("core", "getd", {{dash, property("Wdth", doc)}}).value(dash).toDouble(), 300);
    EXPECT_EQ(send("core", "getd", {{dash, property("Hght", doc)}}).value(dash).toDouble(), 200);

    // Below 1 fails and changes nothing; otherwise the canvas takes the new width.
    QVariantMap reply = send("core", "setd", {{dash, property("Wdth", doc)}, {"data", 0.5}});
    // -10000 is the answer for a value that the property refuses. The canvas size is compared as
    // well, since an error alone would not show that nothing had changed.
    EXPECT_EQ(reply.value(ae::ErrorNumberKeyword).toInt(), -10000);
    EXPECT_EQ(document->canvasSize(), QSizeF(300, 200));
    reply = send("core", "setd", {{dash, property("Wdth", doc)}, {"data", 250}});
    EXPECT_FALSE(reply.contains(ae::ErrorNumberKeyword))
        << reply.value(ae::ErrorStringKeyword).toString().toStdString();
    EXPECT_EQ(document->canvasSize(), QSizeF(250, 200));

    // The current layer travels as its reference, and a reference sets it.
    const auto first = document->currentLayer();
    // Adding a shape layer makes it the current one. The document then has two layers, so reading
    // and setting the current layer can be told apart from doing nothing.
    ASSERT_TRUE(menuItem(QStringLiteral("addNewShapeLayer:"))->sendAction());
    spinEvents(10);
    ASSERT_NE(document->currentLayer(), first);
    const QVariant current = send("core", "getd", {{dash, property("CLyr", doc)}}).value(dash);
    // The reference names the layer by its place in its group, within scriptingLayers, so it holds
    // as long as the order of the layers does.
    EXPECT_EQ(fieldsOf(current).value("seld").toLongLong(), qint64(document->currentLayer()->indexInGroup()));
    EXPECT_EQ(fieldsOf(current).value("key").toString(), QStringLiteral("scriptingLayers"));
    const QVariant bottom = reference(QStringLiteral("scriptingLayers"), QStringLiteral("indx"),
                                      qint64(first->indexInGroup()), doc);
    reply = send("core", "setd", {{dash, property("CLyr", doc)}, {"data", bottom}});
    EXPECT_FALSE(reply.contains(ae::ErrorNumberKeyword))
        << reply.value(ae::ErrorStringKeyword).toString().toStdString();
    spinEvents(10);
    EXPECT_EQ(document->currentLayer(), first);

    // A layer's bounds can be read, not written; a property no class has names nothing.
    reply = send("core", "getd", {{dash, property("pbnd", bottom)}});
    EXPECT_EQ(reply.value(dash).toList().size(), 4);
    // Two errors are kept apart from here on: -10006 for a property that exists but cannot be set,
    // and -1728 for a reference that names nothing, whether the property code is unknown or the
    // index is past the end.
    reply = send("core", "setd", {{dash, property("pbnd", bottom)}, {"data", QVariantList{0, 0, 1, 1}}});
    EXPECT_EQ(reply.value(ae::ErrorNumberKeyword).toInt(), -10006);
    reply = send("core", "getd", {{dash, property("Zzzz", doc)}});
    EXPECT_EQ(reply.value(ae::ErrorNumberKeyword).toInt(), -1728);
    reply =
        send("core", "getd",
             {{dash, property("Wdth", reference(QStringLiteral("documents"), QStringLiteral("indx"), 7))}});
    EXPECT_EQ(reply.value(ae::ErrorNumberKeyword).toInt(), -1728) << "no eighth document";
}

TEST_F(ProgramScripting, RangeAndRelativeReferencesNameAShapeLayersGraphics) {
    auto document = openUntitled(QSizeF(100, 100));
    ASSERT_TRUE(document);
    ASSERT_TRUE(menuItem(QStringLiteral("addNewShapeLayer:"))->sendAction());
    spinEvents(10);
    auto shapes = std::dynamic_pointer_cast<GVShapeLayer>(document->currentLayer());
    ASSERT_TRUE(shapes);
    // [R1, O, R2] from the front: each addition goes in front.
    ASSERT_TRUE(GVShapeLayerScripting::addGraphicOfClass(*shapes, "Rectangle", QRectF(20, 20, 10, 10)));
    // Built from back to front: the first rectangle added ends as R2, the circle is O in the
    // middle and the last rectangle is R1. Changing the order of these calls changes every index
    // expected below.
    ASSERT_TRUE(GVShapeLayerScripting::addGraphicOfClass(*shapes, "Circle", QRectF(5, 5, 10, 10)));
    ASSERT_TRUE(GVShapeLayerScripting::addGraphicOfClass(*shapes, "Rectangle", QRectF(0, 0, 10, 10)));
    const QString dash = ae::DirectObjectKeyword;
    const QVariant doc = reference(QStringLiteral("documents"), QStringLiteral("indx"), 0);
    const QVariant layer = reference(QStringLiteral("scriptingLayers"), QStringLiteral("indx"),
                                     qint64(shapes->indexInGroup()), doc);
    // Stands for the container of the outer reference. The ends of a range use it in place of the
    // layer, which is then named once, in the from field of the whole reference.
    const QVariant container = QVariant::fromValue(ae::Descriptor{QStringLiteral("ccnt"), QString()});
    // Collects the indexes of the answered references and checks on the way that each one is held
    // by the layer that was asked, by comparing the index in its from field.
    const auto indexesOf = [&](const QVariant &answer) {
        QList<qint64> indexes;
        for (const QVariant &item : answer.toList()) {
            EXPECT_TRUE(fieldsOf(fieldsOf(item).value("from")).value("seld") ==
                        layer.value<ae::Descriptor>().value.toMap().value("seld"));
            indexes.append(fieldsOf(item).value("seld").toLongLong());
        }
        return indexes;
    };
    // The rectangles from the first to the second: 0 and 1 of the rectangles, the oval skipped.
    const QVariant range = QVariant::fromValue(ae::Descriptor{
        QStringLiteral("rang"),
        QVariantMap{
            {"star", reference(QStringLiteral("rectangles"), QStringLiteral("indx"), 0, container)},
            {"stop", reference(QStringLiteral("rectangles"), QStringLiteral("indx"), 1, container)}}});
    QVariantMap reply =
        send("core", "getd",
             {{dash, reference(QStringLiteral("rectangles"), QStringLiteral("rang"), range, layer)}});
    // The indexes count within the collection named. Among the rectangles R1 and R2 are 0 and 1,
    // though among all graphics they stand at 0 and 2.
    EXPECT_EQ(indexesOf(reply.value(dash)), (QList<qint64>{0, 1}));
    // Without ends: the whole collection.
    const QVariant endless = QVariant::fromValue(ae::Descriptor{QStringLiteral("rang"), QVariantMap()});
    reply = send("core", "getd",
                 {{dash, reference(QStringLiteral("graphics"), QStringLiteral("rang"), endless, layer)}});
    EXPECT_EQ(indexesOf(reply.value(dash)), (QList<qint64>{0, 1, 2}));
    // After R1: the rectangle R2 (index 1 of the rectangles), the graphic O (index 1 of the graphics);
    // before R1 nothing.
    const QVariant r1 = reference(QStringLiteral("rectangles"), QStringLiteral("indx"), 0, layer);
    // The key names the kind of neighbour wanted, and r1 in the from field is where the search
    // starts. Asking for rectangles passes over O and finds R2; asking for graphics from the same
    // start finds O. The answer is a list even for one neighbour.
    reply = send("core", "getd",
                 {{dash, reference(QStringLiteral("rectangles"), QStringLiteral("rele"), "next", r1)}});
    EXPECT_EQ(indexesOf(reply.value(dash)), (QList<qint64>{1}));
    EXPECT_EQ(fieldsOf(reply.value(dash).toList().value(0)).value("key").toString(),
              QStringLiteral("rectangles"));
    reply = send("core", "getd",
                 {{dash, reference(QStringLiteral("graphics"), QStringLiteral("rele"), "next", r1)}});
    EXPECT_EQ(indexesOf(reply.value(dash)), (QList<qint64>{1}));
    reply = send("core", "getd",
                 {{dash, reference(QStringLiteral("graphics"), QStringLiteral("rele"), "prev", r1)}});
    // Having no neighbour is an ordinary result, an empty list without an error. An index past the
    // end, as in the last check of this test, is an error instead.
    EXPECT_TRUE(reply.value(dash).toList().isEmpty());
    EXPECT_FALSE(reply.contains(ae::ErrorNumberKeyword));
    // One graphic by index is one reference; past the collection names nothing.
    reply = send("core", "getd",
                 {{dash, reference(QStringLiteral("circles"), QStringLiteral("indx"), 0, layer)}});
    EXPECT_EQ(fieldsOf(reply.value(dash)).value("key").toString(), QStringLiteral("circles"));
    reply = send("core", "getd",
                 {{dash, reference(QStringLiteral("circles"), QStringLiteral("indx"), 1, layer)}});
    EXPECT_EQ(reply.value(ae::ErrorNumberKeyword).toInt(), -1728);
}

// A graphic's properties read and written by another program: one value for one graphic, a list for
// every graphic of a collection, each set one undo step; what the property refuses changes nothing.
TEST_F(ProgramScripting, GetAndSetReadAndWriteGraphicsPropertiesAlsoOfEveryGraphic) {
    using ae::ObjectReference;
    auto document = openUntitled(QSizeF(100, 100));
    ASSERT_TRUE(document);
    ASSERT_TRUE(menuItem(QStringLiteral("addNewShapeLayer:"))->sendAction());
    spinEvents(10);
    auto shapes = std::dynamic_pointer_cast<GVShapeLayer>(document->currentLayer());
    ASSERT_TRUE(shapes);
    // [R1, O, R2, T] from the front.
    const auto text = GVShapeLayerScripting::addGraphicOfClass(*shapes, "TextArea", QRectF(50, 50, 40, 20));
    // The graphics are kept in variables so that each effect can be checked on the object itself,
    // without relying on the same scripting path to read it back.
    const auto r2 = GVShapeLayerScripting::addGraphicOfClass(*shapes, "Rectangle", QRectF(20, 20, 10, 10));
    const auto oval = GVShapeLayerScripting::addGraphicOfClass(*shapes, "Circle", QRectF(5, 5, 10, 10));
    // The x of 0.5 shows that the bounds of a graphic are answered as reals; whole pixels would
    // lose the half.
    const auto r1 = GVShapeLayerScripting::addGraphicOfClass(*shapes, "Rectangle", QRectF(0.5, 0, 10, 10));
    ASSERT_TRUE(text && r2 && oval && r1);
    spinEvents(10);
    const QString dash = ae::DirectObjectKeyword;
    const QVariant doc = ObjectReference::index("documents", 0).descriptor();
    const QVariant layer =
        ObjectReference::index("scriptingLayers", qint64(shapes->indexInGroup()), doc).descriptor();
    // Wraps an owner, which may be one graphic or a whole collection, in a reference to one of its
    // properties. The same code therefore serves both single and collective reads and writes.
    auto prop = [](const char *code, const ObjectReference &owner) {
        return ObjectReference::property(code, owner.descriptor()).descriptor();
    };
    const ObjectReference firstRectangle = ObjectReference::index("rectangles", 0, layer);
    const ObjectReference everyRectangle = ObjectReference::every("rectangles", layer);
    // A reply without an error reads as 0 and an empty text, so 0 means success in the checks
    // below.
    auto errorOf = [](const QVariantMap &reply) {
        return std::make_pair(reply.value(ae::ErrorNumberKeyword).toInt(),
                              reply.value(ae::ErrorStringKeyword).toString());
    };

    // One graphic: its bounds as reals; its kind.
    EXPECT_EQ(send("core", "getd", {{dash, prop("pbnd", firstRectangle)}}).value(dash).toList(),
              (QVariantList{0.5, 0.0, 10.0, 10.0}));
    EXPECT_EQ(send("core", "getd", {{dash, prop("Kind", ObjectReference::index("circles", 0, layer))}})
                  .value(dash)
                  .toString(),
              QStringLiteral("Circle"));

    // The fill of every rectangle at once: one step, which one undo takes back for both.
    const cg::Color ovalFill = oval->fillColor(), r1Before = r1->fillColor(), r2Before = r2->fillColor();
    // One value is given for the whole collection and goes to each rectangle. The alpha of 32768 /
    // 65535 is 0.500008, within the 0.001 allowed below.
    QVariantMap reply = send(
        "core", "setd", {{dash, prop("FClr", everyRectangle)}, {"data", QVariantList{0, 0, 65535, 32768}}});
    EXPECT_EQ(errorOf(reply).first, 0) << errorOf(reply).second.toStdString();
    for (const auto &rectangle : {r1, r2}) {
        const QColor fill = rectangle->fillColor().toQColor();
        EXPECT_EQ(fill.blue(), 255);
        EXPECT_NEAR(fill.alphaF(), 0.5, 0.001);
    }
    EXPECT_EQ(oval->fillColor(), ovalFill) << "the oval is no rectangle";
    const QVariantList fills =
        send("core", "getd", {{dash, prop("FClr", everyRectangle)}}).value(dash).toList();
    // Asserted before fills[1] is read. There is one colour per rectangle, in the order of the
    // collection, and the 16-bit components come back exactly as they were set.
    ASSERT_EQ(fills.size(), 2);
    EXPECT_EQ(fills[1].toList(), (QVariantList{0, 0, 65535, 32768}));
    // Another step: the oval's stroke width.
    reply = send("core", "setd",
                 {{dash, prop("SWid", ObjectReference::index("graphics", 1, layer))}, {"data", 6.5}});
    EXPECT_EQ(errorOf(reply).first, 0) << errorOf(reply).second.toStdString();
    EXPECT_EQ(oval->strokeWidth(), 6.5);
    // Two steps are on the stack, the rectangles' fill below the oval's stroke. The first undo
    // must take back the stroke alone, which is why the blue is checked again before the second.
    document->undoManager()->undo();
    EXPECT_NE(oval->strokeWidth(), 6.5) << "the last step first";
    EXPECT_EQ(r1->fillColor().toQColor().blue(), 255);
    // If each rectangle had registered its own step, this undo would leave one of them blue and
    // one of the next two checks would fail.
    document->undoManager()->undo();
    EXPECT_EQ(r1->fillColor(), r1Before) << "both rectangles in one step";
    EXPECT_EQ(r2->fillColor(), r2Before);

    // What a property refuses, or an owner without it, changes nothing.
    struct Refusal {
        // Describes the case in the failure messages, since the cases share one loop.
        const char *name;
        QVariant reference;
        QVariant value;
        // The number and the text are compared together as a pair, so both are part of what
        // callers can rely on.
        int number;
        QString text;
    };
    // The numbers fall into three groups: -10000 when the value is unfit, -10006 when the target
    // cannot be set, -1728 when the reference names nothing. A collective write fails as a whole:
    // the text of every graphic is refused because the rectangles have none, and the text area
    // keeps its text too. Index 4 is past the end, as the layer holds four graphics.
    const Refusal refusals[] = {
        {"bounds of three numbers", prop("pbnd", firstRectangle), QVariantList{1, 2, 3}, -10000,
         "The bounds must be a list of 4 numbers"},
        {"a negative width", prop("pbnd", firstRectangle), QVariantList{1, 2, -3, 4}, -10000,
         "The width and height must not be negative"},
        {"a colour of two numbers", prop("FClr", everyRectangle), QVariantList{1, 2}, -10000,
         "Invalid color, must be a list of 3 or 4 integers"},
        {"a colour that is a text", prop("SClr", firstRectangle), QStringLiteral("red"), -10000,
         "Invalid color, must be a list of 3 or 4 integers"},
        {"a negative stroke width", prop("SWid", firstRectangle), -1.0, -10000,
         "The stroke width must be 0 or more"},
        {"the kind", prop("Kind", firstRectangle), QStringLiteral("Circle"), -10006,
         "The property 'kind' cannot be set."},
        {"text of every graphic (the rectangles have none)",
         prop("ctxt", ObjectReference::every("graphics", layer)), QStringLiteral("x"), -1728,
         "Can't get the object."},
        {"the rectangles themselves", everyRectangle.descriptor(), QVariantList{}, -10006,
         "Setting 'rectangles' key is not supported."},
        {"a fifth graphic", prop("pbnd", ObjectReference::index("graphics", 4, layer)),
         QVariantList{0, 0, 1, 1}, -1728, "Can't get the object."},
    };
    // The state is recorded after the two undos, so each refusal is measured against the restored
    // graphics. All four values are checked after each case, which also catches a write that lands
    // on the wrong property.
    const QRectF r1Bounds = r1->bounds();
    const double r1Stroke = r1->strokeWidth();
    const cg::Color r1Fill = r1->fillColor();
    const QString typed = text->textString();
    for (const Refusal &refusal : refusals) {
        reply = send("core", "setd", {{dash, refusal.reference}, {"data", refusal.value}});
        EXPECT_EQ(errorOf(reply), std::make_pair(refusal.number, refusal.text)) << refusal.name;
        EXPECT_EQ(r1->bounds(), r1Bounds) << refusal.name;
        EXPECT_EQ(r1->strokeWidth(), r1Stroke) << refusal.name;
        EXPECT_EQ(r1->fillColor(), r1Fill) << refusal.name;
        EXPECT_EQ(text->textString(), typed) << refusal.name;
    }

    // The text of a text area; the bounds of a graphic.
    reply = send("core", "setd",
                 {{dash, prop("ctxt", ObjectReference::index("textAreas", 0, layer))},
                  {"data", QStringLiteral("Harbour")}});
    EXPECT_EQ(errorOf(reply).first, 0) << errorOf(reply).second.toStdString();
    EXPECT_EQ(text->textString(), QStringLiteral("Harbour"));
    // Whole numbers are accepted as well as reals, in the order x, y, width, height.
    reply =
        send("core", "setd", {{dash, prop("pbnd", firstRectangle)}, {"data", QVariantList{30, 40, 25, 5}}});
    EXPECT_EQ(errorOf(reply).first, 0) << errorOf(reply).second.toStdString();
    EXPECT_EQ(r1->bounds(), QRectF(30, 40, 25, 5));

    // Every, first, middle and last name the graphics of a collection; a property of every layer of
    // every document is one value per layer.
    auto indexesOf = [](const QVariant &answer) {
        QList<qint64> indexes;
        for (const QVariant &item : answer.toList())
            indexes.append(ObjectReference::fromDescriptor(item)->indexValue().value_or(-1));
        return indexes;
    };
    EXPECT_EQ(indexesOf(send("core", "getd", {{dash, ObjectReference::every("graphics", layer).descriptor()}})
                            .value(dash)),
              (QList<qint64>{0, 1, 2, 3}));
    struct Ordinal {
        ObjectReference::Ordinal ordinal;
        qint64 index;
    };
    // Among four graphics there are two in the middle, 1 and 2; the lower index is the one named.
    for (const Ordinal &o :
         {Ordinal{ObjectReference::Ordinal::First, 0}, Ordinal{ObjectReference::Ordinal::Middle, 1},
          Ordinal{ObjectReference::Ordinal::Last, 3}}) {
        const QVariant answer =
            send("core", "getd",
                 {{dash, ObjectReference::ordinal("graphics", o.ordinal, layer).descriptor()}})
                .value(dash);
        const auto one = ObjectReference::fromDescriptor(answer);
        ASSERT_TRUE(one) << "one graphic, not a list";
        EXPECT_EQ(one->indexValue(), o.index);
    }
    EXPECT_TRUE(send("core", "getd", {{dash, ObjectReference::every("images", layer).descriptor()}})
                    .value(dash)
                    .toList()
                    .isEmpty());
    // The references nest: all layers of all documents, with the outermost container left at its
    // default. Whatever is asked of this reference is gathered over both levels.
    const QVariant everyLayer =
        ObjectReference::every("layers", ObjectReference::every("documents").descriptor()).descriptor();
    // The answers form one flat list, not one list per document.
    const QVariantList modes =
        send("core", "getd", {{dash, ObjectReference::property("Blnd", everyLayer).descriptor()}})
            .value(dash)
            .toList();
    // Counted over all open documents, not just the one made here, because the reference reaches
    // them all.
    size_t layerCount = 0;
    for (const auto &open : GVDocumentController::gvshared().documents())
        layerCount += open->layers().size();
    EXPECT_EQ(modes.size(), qsizetype(layerCount));
    // The rectangles of every layer: the pixel layer has none.
    const QVariantList bounds =
        send("core", "getd",
             {{dash, ObjectReference::property("pbnd",
                                               ObjectReference::every("rectangles", everyLayer).descriptor())
                         .descriptor()}})
            .value(dash)
            .toList();
    // A layer without rectangles adds nothing to the list and causes no error, unlike a property
    // that some of the owners lack. What remains is the two rectangles of the shape layer.
    EXPECT_EQ(bounds.size(), 2);
}

// Scripts through the application runtime, as the tool scripts of orviacli call documents and layers.
class ProgramScriptMethods : public ProgramScripting {
protected:
    // Gives an invalid value when there is no application, which reads as an empty text or false.
    QVariant run(const QString &script) {
        auto *app = GVApplication::sharedApplication();
        return app ? app->scriptRun(script).value() : QVariant();
    }
    // Holds the files that the scripts place and is removed together with them when the test ends.
    QTemporaryDir dir;
};

TEST_F(ProgramScriptMethods, PlacingFlippingRotatingAndTheLayersMethods) {
    auto document = openUntitled(QSizeF(1000, 1000));
    ASSERT_TRUE(document);
    QImage stamp(100, 50, QImage::Format_ARGB32);
    stamp.fill(QColor(200, 30, 40));
    const QString path = dir.filePath("stamp.png");
    ASSERT_TRUE(stamp.save(path));
    // The anchor's surrounding spaces and capitals do not matter. The stamp is 100 × 50 and y runs
    // up, so at the top left its origin is x 0 and y 1000 − 50 = 950.
    EXPECT_EQ(run(QStringLiteral(
                      "var d = orvia.orderedDocuments()[0];"
                      "d.addLayerWithImagePath_usingAnchor_('%1', ' Top Left ').scriptingOrigin().join(',')")
                      .arg(path))
                  .toString(),
              QStringLiteral("0,950"));
    // Without an anchor the image is centred: (1000 − 100) / 2 = 450 and (1000 − 50) / 2 = 475.
    EXPECT_EQ(run(QStringLiteral(
                      "orvia.orderedDocuments()[0].addLayerWithImagePath_('%1').scriptingBounds().join(',')")
                      .arg(path))
                  .toString(),
              QStringLiteral("450,475,100,50"));
    // A layer's duplicate lands directly above it, named after it.
    EXPECT_EQ(run(QStringLiteral("var l = orvia.orderedDocuments()[0].layers()[0]; l.setLayerName_('Stamp');"
                                 "var c = l.duplicate(); c.layerName()"))
                  .toString(),
              QStringLiteral("Copy of Stamp"));
    run(QStringLiteral("orvia.orderedDocuments()[0].layers()[0].setBlendMode_('Color Burn')"));
    // Index 0 in the script and the front of the list here are the same layer. A mode other than 0
    // shows that the name "Color Burn" was understood.
    const int burn = document->layers().front()->compositingMode();
    EXPECT_NE(burn, 0);
    // Starts before the two calls meant to fail, an image that does not exist and an unknown
    // direction. Both report through the log, so the log is where the test looks for them.
    LogCapture log;
    run(QStringLiteral("orvia.orderedDocuments()[0].layers()[0].setLayerMaskWithImageAtPath_('%1')")
            .arg(dir.filePath("missing.png")));
    run(QStringLiteral("orvia.orderedDocuments()[0].flipCanvasWithDirection_('diagonal')"));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Error: null image given for setLayerMaskImage.")))
        << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Unknown flip direction: diagonal")));
    // A quarter turn within 1e-6, and an angle that turns every layer about the centre.
    run(QStringLiteral("orvia.orderedDocuments()[0].rotateCanvas_(90.0000005)"));
    // The angle is 5e-7 away from 90, inside the tolerance. The canvas is square, so swapping
    // width and height for a quarter turn gives 1000 × 1000 again.
    EXPECT_EQ(document->canvasSize(), QSizeF(1000, 1000));
    EXPECT_TRUE(run(QStringLiteral(
                        "orvia.orderedDocuments()[0].callActionBarWithCommandName_('zzq nothing') == null"))
                    .toBool());
}

TEST_F(ProgramScriptMethods, AShapeLayersBoundsAreWholePixelsItsOriginStaysAndADuplicateLandsAbove) {
    auto document = openUntitled(QSizeF(200, 200));
    ASSERT_TRUE(document);
    ASSERT_TRUE(menuItem(QStringLiteral("addNewShapeLayer:"))->sendAction());
    spinEvents(10);
    auto shapes = std::dynamic_pointer_cast<GVShapeLayer>(document->currentLayer());
    ASSERT_TRUE(shapes);
    // The fractions are chosen to tell cutting from rounding: 10.7 is reported to scripts as 10,
    // not 11, while the graphic itself keeps 10.7.
    ASSERT_TRUE(GVShapeLayerScripting::addGraphicOfClass(*shapes, "Rectangle", QRectF(10.7, 20.2, 30, 40)));
    // A piece of script, not a layer: each run that uses it looks up the current layer afresh.
    const QString current = QStringLiteral("orvia.orderedDocuments()[0].scriptingCurrentLayer()");
    EXPECT_EQ(run(current + QStringLiteral(".scriptingBounds().join(',')")).toString(),
              QStringLiteral("10,20,30,40"));
    LogCapture log;
    run(current + QStringLiteral(".setScriptingOrigin_([3, 4])"));
    // The start of the line is matched, as the message goes on after these words.
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const QString &line) {
        return line.startsWith("Can't set the origin of non-bitmap layer");
    })) << log.lines.join('\n').toStdString();
    EXPECT_EQ(shapes->graphics().front()->bounds(), QRectF(10.7, 20.2, 30, 40))
        << "a shape layer does not move";
    // The duplicate stands directly above its layer, named after it.
    shapes->setLayerName(QStringLiteral("Marks"));
    EXPECT_EQ(run(current + QStringLiteral(".duplicate().layerName()")).toString(),
              QStringLiteral("Copy of Marks"));
    const auto layers = shapes->parentGroup()->layers();
    // The index is taken from the layer itself, not from the current layer, so it holds whichever
    // of the two is current after duplicating. Indexes rise from the bottom up, which puts the
    // layer directly above at index + 1.
    const size_t index = shapes->indexInGroup();
    ASSERT_LT(index + 1, layers.size());
    EXPECT_EQ(layers[index + 1]->layerName(), QStringLiteral("Copy of Marks"));
}

TEST_F(ProgramScriptMethods, TheDocumentsWidthHeightAndLayerLists) {
    auto document = openUntitled(QSizeF(300, 200));
    ASSERT_TRUE(document);
    EXPECT_EQ(run(QStringLiteral(
                      "var d = orvia.orderedDocuments()[0]; d.scriptingWidth() + 'x' + d.scriptingHeight()"))
                  .toString(),
              QStringLiteral("300x200"));
    // The setters answer whether the size was taken. Through an event the same 0.5 gives error
    // -10000; here it is false.
    EXPECT_FALSE(run(QStringLiteral("orvia.orderedDocuments()[0].setScriptingWidth_(0.5)")).toBool());
    EXPECT_EQ(document->canvasSize(), QSizeF(300, 200)) << "below 1 changes nothing";
    EXPECT_TRUE(run(QStringLiteral("orvia.orderedDocuments()[0].setScriptingHeight_(120)")).toBool());
    EXPECT_EQ(document->canvasSize(), QSizeF(300, 120));
    // The counts are all layers, bitmap layers and shape layers: a new document has one layer, a
    // bitmap, which is also the current one.
    EXPECT_EQ(
        run(QStringLiteral("var d = orvia.orderedDocuments()[0]; d.scriptingLayers().length + ' ' + "
                           "d.scriptingBitmapLayers().length + ' ' + d.scriptingShapeLayers().length + ' ' + "
                           "d.scriptingCurrentLayer().layerName()"))
            .toString(),
        QStringLiteral("1 1 0 %1").arg(document->currentLayer()->layerName()));
}

TEST_F(ProgramScriptMethods, AVectorFileIsPlacedThroughThePasteboardAndOneUndoRemovesIt) {
    auto document = openUntitled(QSizeF(400, 300));
    ASSERT_TRUE(document);
    const QString svg = dir.filePath("mark.svg");
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
               "<rect width='40' height='20' fill='#00f'/></svg>");
    // Closed before the script runs, so that the buffered bytes are on disk when the program reads
    // the file by its path.
    file.close();
    spinEvents(20);
    const size_t before = document->layers().size();
    const QVariant placed = run(
        QStringLiteral(
            "orvia.orderedDocuments()[0].addLayerWithImagePath_usingAnchor_('%1', 'bottom right') != null")
            .arg(svg));
    EXPECT_TRUE(placed.toBool());
    ASSERT_EQ(document->layers().size(), before + 1);
    // Events left by the placement are handled before the undo, so that the undo meets a finished
    // step.
    spinEvents(20);
    document->undoManager()->undo();
    EXPECT_EQ(document->layers().size(), before) << "one undo removes the placed layer";
}

TEST_F(ProgramScriptMethods, APDFPlacedWhileAShapeLayerIsCurrentLandsInThatLayerUnmoved) {
    auto document = openUntitled(QSizeF(400, 300));
    ASSERT_TRUE(document);
    ASSERT_TRUE(menuItem(QStringLiteral("addNewShapeLayer:"))->sendAction());
    spinEvents(10);
    auto shapes = std::dynamic_pointer_cast<GVShapeLayer>(document->currentLayer());
    ASSERT_TRUE(shapes);
    // A one-page PDF of 72 × 36 points, all blue.
    const QString pdf = dir.filePath("mark.pdf");
    {
        // The inner scope matters: the painter is destroyed first and then the writer, which
        // completes the PDF. Placing the file while either is alive could read an unfinished
        // document.
        QPdfWriter writer(pdf);
        // At 72 dots per inch one painter unit is one point, so the rectangle of 72 × 36 fills the
        // page of the same size. The margins are set to nothing so that the painter's origin is
        // the page's corner.
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF());
        writer.setPageSize(QPageSize(QSizeF(72, 36), QPageSize::Point));
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, 72, 36), Qt::blue);
    }
    const size_t before = document->layers().size();
    // With a shape layer current, the page becomes a graphic of that layer and the call answers
    // with the layer itself, not with a new one.
    EXPECT_EQ(run(QStringLiteral("var d = orvia.orderedDocuments()[0];"
                                 "d.addLayerWithImagePath_usingAnchor_('%1', 'bottom right').layerName()")
                      .arg(pdf))
                  .toString(),
              shapes->layerName())
        << "the answer is the current shape layer";
    EXPECT_EQ(document->layers().size(), before) << "no layer of its own";
    ASSERT_EQ(shapes->graphics().size(), 1u);
    const GVGraphicPtr image = shapes->graphics().front();
    EXPECT_TRUE(image->isImage());
    // At the canvas's corner, not at the anchor.
    EXPECT_NEAR(image->bounds().x(), 0, 1e-9);
    // The x checked just above is what tells the two places apart: the anchor would have given 400
    // − 72 = 328. At the bottom y is 0 in either case.
    EXPECT_NEAR(image->bounds().y(), 0, 1e-9);
    // One point of difference is allowed, since the page size in the file may be rounded.
    EXPECT_NEAR(image->bounds().width(), 72, 1);
    EXPECT_NEAR(image->bounds().height(), 36, 1);
    spinEvents(20);
    document->undoManager()->undo();
    EXPECT_TRUE(shapes->graphics().empty()) << "one undo takes the placed page away";

    // A file that is no PDF at all places nothing and answers nothing.
    const QString broken = dir.filePath("broken.pdf");
    // The name ends in .pdf, so the file is taken for a vector file until its content proves
    // otherwise. The call then answers null, and neither the shape layer, emptied by the undo
    // above, nor the list of layers gains anything.
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a pdf");
    file.close();
    EXPECT_TRUE(
        run(QStringLiteral("orvia.orderedDocuments()[0].addLayerWithImagePath_('%1') == null").arg(broken))
            .toBool());
    EXPECT_TRUE(shapes->graphics().empty());
    EXPECT_EQ(document->layers().size(), before);
}

TEST_F(ProgramScriptMethods, TheTestColourSpacesReachScriptsAndTheOddProfileIsTheCommittedOne) {
    auto document = openUntitled(QSizeF(20, 20));
    ASSERT_TRUE(document);
    EXPECT_TRUE(run(QStringLiteral("var d = orvia.orderedDocuments()[0];"
                                   "d.testAdobeRGBColorSpace() != null && d.testSRGBColorSpace() != null && "
                                   "d.testWonkyColorSpace() != null"))
                    .toBool());
    // The same colour space is fetched without a script, to check what it is as well as that it is
    // there. It must be an RGB space that can also be the target of a conversion, not just the
    // source.
    const cg::ColorSpaceRef odd = GVDocumentScripting::testWonkyColorSpace();
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->localizedName(), QStringLiteral("Orvia Wonky Test RGB"));
    EXPECT_EQ(odd->model(), cg::ColorSpaceModel::RGB);
    EXPECT_TRUE(odd->supportsOutput());
}

} // namespace
