// Text areas in a shape layer of a saved document: the attributes, the looks and the stored rows.

#include "../../../platform/ns/tests/TextTestSupport.h"
#include "ImageDifference.h"

#include "database/KLDatabase.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "filters/GVGradientConfig.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"
#include "ns/ParagraphStyle.h"
#include "ns/PropertyList.h"
#include "ns/RTF.h"
#include "text/GVTextArea.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds the attributes of one run. The list may be empty, as for the gradient text, which then
// carries nothing but its font.
ns::AttributeDictionary attributes(const ns::Font &font,
                                   std::initializer_list<std::pair<QString, QVariant>> more) {
    ns::AttributeDictionary a{{ns::FontAttributeName, QVariant::fromValue(font)}};
    for (const auto &[k, v] : more)
        a.insert(k, v);
    return a;
}

// Three text areas: fonts, colours, paragraph styles, kern, baseline offset, underline, a text stroke,
// vertical alignment and a gradient.
std::vector<std::shared_ptr<GVTextArea>> threeTextAreas() {
    const ns::Font regular = ns::testing::dejaVuSans(20), bold = ns::testing::dejaVuSansBold(14);
    ns::ParagraphStyle centred;
    centred.alignment = ns::TextAlignment::Center;
    centred.lineSpacing = 2;
    ns::ParagraphStyle spaced;
    spaced.alignment = ns::TextAlignment::Right;
    spaced.paragraphSpacing = 4;
    spaced.headIndent = 3;

    ns::MutableAttributedString first;
    first.appendAttributedString(ns::AttributedString(
        "Red kerned ", attributes(regular, {{ns::ForegroundColorAttributeName, QColor(255, 0, 0)},
                                            {ns::KernAttributeName, 1.5}})));
    first.appendAttributedString(ns::AttributedString(
        "raised", attributes(bold, {{ns::BaselineOffsetAttributeName, 3.0},
                                    {ns::UnderlineStyleAttributeName, 1},
                                    {ns::ForegroundColorAttributeName, QColor(0, 0, 255)}})));
    // The style is laid over the full length, after both runs have been appended, so that the runs
    // share it although their fonts and colours differ.
    first.addAttribute(ns::ParagraphStyleAttributeName, QVariant::fromValue(centred),
                       ns::makeRange(0, first.length()));
    // The line break makes two paragraphs, which gives the paragraph spacing something to act on.
    const ns::AttributedString second(
        "Two paragraphs\nset to the right",
        attributes(regular, {{ns::ForegroundColorAttributeName, QColor(0, 128, 0)},
                             {ns::ParagraphStyleAttributeName, QVariant::fromValue(spaced)}}));
    // This text names no colour of its own; its look comes from the gradient and fill colour set
    // further down.
    const ns::AttributedString third("Gradient", attributes(ns::testing::dejaVuSans(28), {}));

    std::vector<std::shared_ptr<GVTextArea>> areas;
    for (int i = 0; i < 3; ++i)
        areas.push_back(std::make_shared<GVTextArea>());
    areas[0]->setBounds(QRectF(5, 5, 170, 60));
    areas[0]->setContents(first);
    areas[0]->setTextDrawsStroke(true);
    areas[0]->setTextStroke(1);
    areas[0]->setTextStrokeColor(cg::Color::rgb(0, 0.5, 0));
    areas[1]->setBounds(QRectF(5, 70, 190, 70));
    areas[1]->setContents(second);
    areas[1]->setTextVerticalAlignment(2);
    // Single-colour text is stored with its colour as the text fill colour too, as the palette keeps it.
    areas[1]->setTextFillColor(cg::Color::rgb(0, 128 / 255.0, 0));
    areas[2]->setBounds(QRectF(10, 145, 180, 45));
    areas[2]->setContents(third);
    areas[2]->setGradientConfig(std::make_shared<GVGradientConfig>());
    areas[2]->setTextFillColor(cg::Color::rgb(0, 0, 0));
    return areas;
}

} // namespace

// The document is checked in three ways: by the objects after reopening, by the drawn picture, and
// by the raw row in the file. The last keeps a mistake shared by writer and loader from going
// unnoticed.
TEST(GVTextAreaDocument, ThreeTextAreasSaveAndReopenWithTheirAttributesLooksAndStoredRTF) {
    // The graphic classes, the shape layer and the text classes are registered before a document
    // is made, since loading finds them by their stored names.
    registerGraphicClassesOnce();
    GVRegisterShapeLayer();
    GVTextRegister();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("texts.orvia"));

    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(200, 200));
    document->makeWindowControllers();
    auto layer = GVShapeLayer::layerWithSize(document->canvasSize(), document->sharedDocument());
    const auto areas = threeTextAreas();
    // The areas are also kept in the local vector, where they serve below as the originals to
    // compare with.
    layer->setGraphicsIgnoringUndo(std::vector<GVGraphicPtr>(areas.begin(), areas.end()));
    document->baseGroup()->addLayer(layer);
    document->removeAllUndoActions();
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // The picture is taken from the live document, before the file is opened again, and is the
    // measure for the reopened one.
    const cg::ImageRef before = document->newCGImage();

    auto reopened = GVDocument::create();
    ns::Error error;
    ASSERT_TRUE(reopened->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error))
        << error.description().toStdString();
    reopened->makeWindowControllers();
    const auto &layers = reopened->baseGroup()->layers();
    // Asserted before the first layer is fetched; it also shows that loading adds no layer of its
    // own.
    ASSERT_EQ(layers.size(), 1u);
    auto loaded = std::dynamic_pointer_cast<GVShapeLayer>(layers.front());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->graphicCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        auto area = std::dynamic_pointer_cast<GVTextArea>(loaded->graphics()[i]);
        ASSERT_TRUE(area) << i;
        // The snapshots compare characters and attributes together. Single-colour text is loaded
        // in its text fill colour, so for the second area this holds only because its fill colour
        // is the same green as its run.
        EXPECT_EQ(area->storedContents().snapshot(), areas[i]->storedContents().snapshot()) << i;
        EXPECT_EQ(area->textVerticalAlignment(), areas[i]->textVerticalAlignment()) << i;
        EXPECT_EQ(area->bounds(), areas[i]->bounds()) << i;
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<GVTextArea>(loaded->graphics()[0])->textDrawsStroke());
    // The gradient is checked only for being there; how it looks is covered by the comparison of
    // the pictures.
    EXPECT_TRUE(loaded->graphics()[2]->gradientConfig());
    // Drawn again (in bands on several threads, after other text was drawn), the texts are the same.
    EXPECT_EQ(maximumDifference(reopened->newCGImage(), before), 0);

    // The layer's row holds the graphic dictionaries: class "TextArea", the text as RTF.
    auto db = KLDatabase::databaseWithPath(file);
    ASSERT_TRUE(db->open());
    // The document has a single shape layer, so its type is enough to find the row. The value is
    // bound to the placeholder rather than written into the query.
    const QByteArray row =
        db->dataForQuery(QStringLiteral("select data from layers where uti = ?"), GVShapeLayerUTI);
    db->close();
    // The row's data is a property list with a dictionary at its root, and the graphics are a list
    // under one key of it. A missing key would give an empty list, which the next assertion
    // catches.
    const QVariantList graphics = ns::PropertyList::propertyListWithData(row, nullptr, nullptr)
                                      .toMap()
                                      .value(GVGraphicsListKey)
                                      .toList();
    ASSERT_EQ(graphics.size(), 3);
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    for (qsizetype i = 0; i < 3; ++i) {
        const QVariantMap graphic = graphics[i].toMap();
        EXPECT_EQ(graphic.value("Class").toString(), "TextArea") << i;
        const QByteArray rtf = graphic.value("RTFD").toByteArray();
        // The stored bytes are decoded directly here, apart from the way the text area loads them.
        // The result is optional and must be tested before use.
        const std::optional<ns::AttributedString> text = ns::RTF::readRTFD(rtf);
        ASSERT_TRUE(text) << i;
        EXPECT_EQ(text->string(), areas[size_t(i)]->storedContents().snapshot().string()) << i;
        // An outside reader reads the same characters (the machine may lack it: only then skipped).
        if (unrtf.isEmpty()) continue;
        QProcess p;
        p.start(unrtf, {"--text"});
        ASSERT_TRUE(p.waitForStarted(5000));
        p.write(rtf);
        // Closing the channel marks the end of the input. Without it the reader could wait for
        // more and the wait below would run out.
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(10000));
        // Line breaks and runs of blanks shrink to single blanks, and the words are then looked up
        // one by one, so the reader may wrap lines as it likes.
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        for (const QString &word : text->string().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            EXPECT_TRUE(out.contains(word)) << i << " " << word.toStdString() << " in " << out.toStdString();
    }
    document->close();
    reopened->close();
}
