// "nb <prompt>" from the command bar against a local stand-in for the generative image service: the
// current bitmap layer's pixels go out and the answer replaces them as one undo step; with another
// layer current the answer opens as a new document; a failure says why and changes nothing.
#include "FakeImageService.h"
#include "GVStartup.h"
#include "commandbar/GVABLoader.h"
#include "commandbar/GVGenerateImageCommand.h"
#include "commandbar/KLGenerativeServiceKey.h"
#include "commandbar/KLNanoBanana.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/KLAlert.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "shell/GVApplication.h"
#include "shell/KLABController.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Renders a single pixel through the shared context. When nothing can be rendered the result is an
// invalid color, which reads as 0, 0, 0 and so matches none of the reds, greens and blues expected
// here.
QColor pixelOf(const ci::CIImagePtr &image, int x, int y) {
    cg::ImageRef pixel = GVSharedCIContext()->createCGImage(image, QRectF(x, y, 1, 1));
    return pixel ? pixel->toQImage(QImage::Format_RGBA8888).pixelColor(0, 0) : QColor();
}

// Builds an answer in the service's shape, candidates, content, parts, with a PNG of one color.
// The text part comes first on purpose of order: a reader has to go past it to reach the image.
QByteArray answerWithImage(QColor color, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QJsonArray parts{
        QJsonObject{{"text", "done"}},
        QJsonObject{{"inlineData",
                     QJsonObject{{"mimeType", "image/png"}, {"data", QString::fromLatin1(png.toBase64())}}}}};
    return QJsonDocument(QJsonObject{{"candidates",
                                      QJsonArray{QJsonObject{{"content", QJsonObject{{"parts", parts}}}}}}})
        .toJson(QJsonDocument::Compact);
}

// Allows each channel to be off by up to 3, for rounding in color conversion and scaling: 252
// passes for 255 and 251 does not. Alpha is not compared.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 4 && std::abs(a.green() - b.green()) < 4 &&
           std::abs(a.blue() - b.blue()) < 4;
}

// Sets up a 40 × 30 document with one blue bitmap layer, and replaces what the command would
// otherwise take from the user: the service address, the host confirmation, the key store and the
// alerts. Much of this is shared by the process, so the previous store and responder are kept for
// TearDown.
class GenerateImage : public ::testing::Test {
protected:
    FakeImageService service;
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    QStringList alerts;
    KLAlert::Responder previousResponder;
    KLGenerativeServiceKey::Store previousStore;

    void SetUp() override {
        GVRegisterAtStartup();
        // This is a plain http address, which the client accepts only because it is a loopback
        // one.
        ns::UserDefaults::standardUserDefaults().setObject(service.url(), "nanoBananaAPIURL");
        // The local host differs from the built-in one, so the client would ask before sending the
        // key; answering yes here keeps the question from appearing.
        KLNanoBanana::confirmHost() = [](const QString &) { return true; };
        previousStore = KLGenerativeServiceKey::store();
        // A store is a pair of functions: the first reads the key and the second saves one and
        // says whether that worked.
        KLGenerativeServiceKey::store() = {[](QString *) { return QStringLiteral("test-key"); },
                                           [](const QString &, QString *) { return true; }};
        previousResponder = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            alerts << request.messageText + ": " + request.informativeText;
            return KLAlert::Response{};
        });
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(40, 30));
        layer = GVBitmapLayer::layerWithSize(document->canvasSize(), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        layer->fillWithColor(QColor(0, 0, 255), false);
        // Drops the undo steps of the set-up, so that a later canUndo() speaks of the command
        // alone.
        document->undoManager()->removeAllActions();
        // The command finds its document through the application, so this decides which layer
        // counts as current.
        GVApplication::setThreadCurrentDocument(document);
    }
    void TearDown() override {
        GVApplication::setThreadCurrentDocument(nullptr);
        ns::UserDefaults::standardUserDefaults().removeObjectForKey("nanoBananaAPIURL");
        KLGenerativeServiceKey::store() = previousStore;
        KLAlert::setAutomaticResponder(previousResponder);
        document->close();
    }
    // Takes the way of typed text that matches no entry, so the "nb" prefix is parsed as well,
    // unlike in the tests that call the command directly.
    bool runThroughTheBar(const QString &text) {
        return GVABLoader::shared().handleActionForUnknownTerm(*KLABController::sharedController(), text);
    }
};

TEST_F(GenerateImage, TheAnswerReplacesTheBitmapLayerScaledToItsSizeAsOneUndoStep) {
    // "nb" is refused by the loader while no handler is installed, so this must come before the
    // command is run.
    GVABLoader::generateImageHandler() = GVGenerateImageFromPrompt;
    service.answer = answerWithImage(QColor(255, 0, 0), QSize(10, 10));
    ASSERT_TRUE(runThroughTheBar("nb make it red"));
    // The answer is only 10 × 10, so red at 35, 25 can appear only once it has been scaled to the
    // layer's 40 × 30.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return near(pixelOf(layer->CIImage(), 35, 25), QColor(255, 0, 0)); }, 5000))
        << "the layer did not take the answer";
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_EQ(service.requests[0].headers.value("x-goog-api-key"), "test-key");
    // The layer's pixels went out: a 40 × 30 PNG, blue.
    const QJsonArray parts = QJsonDocument::fromJson(service.requests[0].body)
                                 .object()["contents"]
                                 .toArray()[0]
                                 .toObject()["parts"]
                                 .toArray();
    // One part for the prompt and one for the picture. The request names the picture
    // "inline_data", while the answer built above uses "inlineData".
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].toObject()["text"].toString(), "make it red");
    const QImage sent = QImage::fromData(
        QByteArray::fromBase64(parts[1].toObject()["inline_data"].toObject()["data"].toString().toLatin1()));
    EXPECT_EQ(sent.size(), QSize(40, 30));
    EXPECT_TRUE(near(sent.pixelColor(20, 15), QColor(0, 0, 255)));
    // Scaled to the former size: every corner red.
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29)})
        EXPECT_TRUE(near(pixelOf(layer->CIImage(), p.x(), p.y()), QColor(255, 0, 0)))
            << p.x() << "," << p.y();
    QCoreApplication::processEvents();
    ASSERT_TRUE(document->undoManager()->canUndo());
    // Undoes exactly once: if the replacement had been recorded as several steps, the blue would
    // not be back yet.
    document->undoManager()->undo();
    EXPECT_TRUE(near(pixelOf(layer->CIImage(), 20, 15), QColor(0, 0, 255)))
        << "one undo step brings the blue back";
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("\n").toStdString();
}

// A group has no pixels of its own to send or to replace, so the request carries the prompt alone
// and the 12 × 8 answer becomes a document with a canvas of that size.
TEST_F(GenerateImage, WithAnotherLayerCurrentTheAnswerOpensAsANewDocument) {
    auto group = GVGroupLayer::layerWithSize(document->canvasSize(), document);
    document->baseGroup()->addLayer(group);
    document->selectLayer(group);
    service.answer = answerWithImage(QColor(0, 255, 0), QSize(12, 8));
    // Other documents may be open already, so the test waits for the count to grow and then takes
    // the last one.
    const size_t before = GVDocumentController::gvshared().documents().size();
    ASSERT_TRUE(GVGenerateImageFromPrompt("a green field"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GVDocumentController::gvshared().documents().size() > before; }, 5000));
    std::shared_ptr<GVDocument> made = GVDocumentController::gvshared().documents().back();
    EXPECT_EQ(made->canvasSize(), QSizeF(12, 8));
    EXPECT_EQ(QJsonDocument::fromJson(service.requests[0].body)
                  .object()["contents"]
                  .toArray()[0]
                  .toObject()["parts"]
                  .toArray()
                  .size(),
              1)
        << "no layer pixels go out for a layer that has none";
    // The blue bitmap layer is still in the first document but is not the current one, so it has
    // to stay as it was.
    EXPECT_TRUE(near(pixelOf(layer->CIImage(), 20, 15), QColor(0, 0, 255)));
    // TearDown closes only the fixture's own document.
    made->close();
}

TEST_F(GenerateImage, AServiceFailureShowsTheReasonAndChangesNothing) {
    service.status = 500;
    service.answer = "{}";
    // True means that the command took the prompt on, not that it succeeded; the failure is
    // reported later by the alert.
    ASSERT_TRUE(GVGenerateImageFromPrompt("make it red"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 5000));
    // The body "{}" gives no reason of its own, so the status code serves as the text.
    EXPECT_EQ(alerts, QStringList{"The image could not be made: HTTP 500"});
    EXPECT_TRUE(near(pixelOf(layer->CIImage(), 20, 15), QColor(0, 0, 255)));
    EXPECT_FALSE(document->undoManager()->canUndo());
    // No key at all: the same, at once.
    alerts.clear();
    // A null string means that there is no key; an empty one would count as a key and be sent.
    KLGenerativeServiceKey::store() = {[](QString *) { return QString(); },
                                       [](const QString &, QString *) { return true; }};
    ASSERT_TRUE(GVGenerateImageFromPrompt("make it red"));
    // No waiting is needed here: the missing key is found before anything is sent, so the alert
    // has been shown when the call returns.
    EXPECT_EQ(alerts, QStringList{"The image could not be made: Missing API Key"});
}

TEST_F(GenerateImage, NbAloneSendsAnEmptyPrompt) {
    // A marker that no run of the handler would produce, so a handler that is never called cannot
    // pass for an empty prompt.
    QString seen = QStringLiteral("unset");
    GVABLoader::generateImageHandler() = [&](const QString &prompt) {
        seen = prompt;
        return true;
    };
    EXPECT_TRUE(runThroughTheBar("nb "));
    EXPECT_FALSE(seen.isNull());
    EXPECT_TRUE(seen.isEmpty());
    // The handler refers to a local variable and must be gone before that goes out of scope.
    GVABLoader::generateImageHandler() = {};
}

// ---- The key ----

TEST(GenerativeServiceKey, AnOldPreferenceMovesIntoTheStoreOrIntoMemoryAndTheUserIsToldOnce) {
    QTemporaryDir folder;
    // Preferences in a file of their own, so the user's are not touched and the file's text can be
    // searched for the key.
    ns::UserDefaults defaults(folder.filePath("prefs.ini"));
    KLGenerativeServiceKey::Store previous = KLGenerativeServiceKey::store();
    QStringList alerts;
    auto responder = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request.messageText;
        return KLAlert::Response{};
    });
    // A key held in memory or a notice already given earlier in the process would change the
    // results below.
    KLGenerativeServiceKey::resetSessionForTesting();

    // A store that works: the key goes there and leaves the preferences.
    QString stored;
    KLGenerativeServiceKey::store() = {[&](QString *) { return stored; },
                                       [&](const QString &key, QString *) {
                                           stored = key;
                                           return true;
                                       }};
    defaults.setObject(QStringLiteral("old-key"), "nanoBananaAPIKey");
    // Reading the key is what triggers the move: the old preference is returned, saved to the
    // store and removed in this one call.
    EXPECT_EQ(KLGenerativeServiceKey::apiKey(defaults), "old-key");
    EXPECT_EQ(stored, "old-key");
    EXPECT_FALSE(defaults.objectForKey("nanoBananaAPIKey").isValid());
    // Looks at the file as well as the object, since a removed key could still stand on disk. If
    // no file can be opened the check is skipped.
    QFile file(folder.filePath("prefs.ini"));
    if (file.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(file.readAll().contains("old-key"));
    }

    // No secret service: kept in memory for the session, out of the preferences, told once.
    KLGenerativeServiceKey::store() = {[](QString *error) {
                                           *error = "no secret service";
                                           return QString();
                                       },
                                       [](const QString &, QString *error) {
                                           *error = "no secret service";
                                           return false;
                                       }};
    defaults.setObject(QStringLiteral("second-key"), "nanoBananaAPIKey");
    EXPECT_EQ(KLGenerativeServiceKey::apiKey(defaults), "second-key");
    EXPECT_FALSE(defaults.objectForKey("nanoBananaAPIKey").isValid());
    // False says that the key was not stored for good; it is nevertheless the one in use from now
    // on, as the next line shows.
    EXPECT_FALSE(KLGenerativeServiceKey::setAPIKey("third-key"));
    EXPECT_EQ(KLGenerativeServiceKey::apiKey(defaults), "third-key");
    // Two keys failed to be stored, "second-key" and "third-key", but the notice is given once a
    // session. The move into the working store gave none.
    EXPECT_EQ(alerts.size(), 1) << alerts.join("\n").toStdString();

    // Forgets the key held in memory, so that it does not reach a later test once the former store
    // is back.
    KLGenerativeServiceKey::resetSessionForTesting();
    KLGenerativeServiceKey::store() = previous;
    KLAlert::setAutomaticResponder(responder);
}

} // namespace
