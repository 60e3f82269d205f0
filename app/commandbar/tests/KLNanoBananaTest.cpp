// The generative image service client against a local stand-in for the service.
#include "commandbar/KLNanoBanana.h"
#include "FakeImageService.h"
#include "foundation/GVLog.h"
#include "foundation/KLBitmapContext.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Encodes in memory: the buffer writes straight into `bytes`, which hold the whole image once
// save() returns. With the default 4 by 3 size, swapped sides would show up in the size checks.
QByteArray encodedImage(QColor color, const char *format, QSize size = QSize(4, 3)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Nests the parts as the body of an answer with a single candidate: candidates, then content, then
// parts.
QByteArray answerWithParts(const QJsonArray &parts) {
    const QJsonObject answer{
        {"candidates", QJsonArray{QJsonObject{{"content", QJsonObject{{"parts", parts}}}}}}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// Points the client at a service of its own for each test. The address setting, the confirmation
// hook and the two log hooks lie outside the fixture, so SetUp replaces them and TearDown has to
// undo each one, or later tests would run with them.
class NanoBanana : public ::testing::Test {
protected:
    FakeImageService service;
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // Both log hooks append here, so one search covers the lines of ns::log and of GVLog.
    QStringList logged;
    QStringList hostsAsked;
    std::function<bool(const QString &)> previousConfirm;
    GVLogConsoleHandler previousConsole;

    void SetUp() override {
        defaults.setObject(service.url(), "nanoBananaAPIURL");
        previousConfirm = KLNanoBanana::confirmHost();
        // Says yes to each host and records it, so a test can check whether the question was asked
        // and for which host.
        KLNanoBanana::confirmHost() = [this](const QString &host) {
            hostsAsked << host;
            return true;
        };
        ns::setLogSink([this](const QString &line) { logged << line; });
        // Setting the handler returns the one it replaces, which TearDown puts back.
        previousConsole = GVSetLogConsoleHandler([this](const QString &line, bool) { logged << line; });
    }
    // The hooks capture `this`; left in place, they would write into a fixture that no longer
    // exists.
    void TearDown() override {
        // Also clears the addresses that single tests write under the same key.
        defaults.removeObjectForKey("nanoBananaAPIURL");
        KLNanoBanana::confirmHost() = previousConfirm;
        ns::setLogSink({});
        GVSetLogConsoleHandler(previousConsole);
    }
    // Sends the request and waits (a few seconds at most) for the block.
    std::shared_ptr<KLNanoBanana> send(const QString &key, const QString &prompt,
                                       cg::ImageRef image = nullptr) {
        auto client = KLNanoBanana::create();
        client->setApiKey(key);
        client->setPrompt(prompt);
        // Without an image the setter is not called at all, which gives the request with the text
        // part alone.
        if (image) client->setRequestImage(image);
        // A count instead of a flag, so that a block that has run twice by the end of the wait
        // fails the check below.
        int calls = 0;
        client->requestWithResponseBlock([&](KLNanoBanana &) { ++calls; });
        // qWaitFor keeps the event loop turning, which the network answer needs, and stops as soon
        // as the block has run. The checks are EXPECT because ASSERT returns without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000)) << "no answer";
        EXPECT_EQ(calls, 1);
        return client;
    }
};

TEST_F(NanoBanana, ValidationFailuresRunTheBlockBeforeTheCallReturns) {
    struct Case {
        QString key, prompt, expected;
    };
    // The first case lacks both values and expects the prompt's message, so the prompt is checked
    // before the key. The missing key is a null QString; the next test shows that an empty one
    // that is not null is sent.
    for (const Case &c :
         {Case{QString(), QString(), "Missing Prompt"}, Case{"key", QString(), "Missing Prompt"},
          Case{QString(), "a cat", "Missing API Key"}}) {
        auto client = KLNanoBanana::create();
        client->setApiKey(c.key);
        client->setPrompt(c.prompt);
        // No event loop turns between the call and the check, so true means the block ran inside
        // the call.
        bool ran = false;
        client->requestWithResponseBlock([&](KLNanoBanana &) { ran = true; });
        EXPECT_TRUE(ran);
        // ASSERT, since the lines below dereference the error.
        ASSERT_TRUE(client->error());
        EXPECT_EQ(client->error()->domain(), "NB");
        EXPECT_EQ(client->error()->code(), 1);
        EXPECT_EQ(client->error()->localizedDescription(), c.expected);
    }
    EXPECT_TRUE(service.requests.isEmpty());
}

TEST_F(NanoBanana, TheKeyGoesInItsHeaderOnlyAndTheBodyHasTheTextThenThePng) {
    const QByteArray png = encodedImage(Qt::red, "PNG");
    // The answer spells its names inlineData and mimeType, while the request below is checked for
    // inline_data and mime_type. The images differ in format as well: a PNG is sent, a JPEG comes
    // back.
    service.answer = answerWithParts(
        {QJsonObject{{"text", "here"}},
         QJsonObject{{"inlineData", QJsonObject{{"mimeType", "IMAGE/JPEG"},
                                                {"data", QString::fromLatin1(
                                                             encodedImage(Qt::green, "JPG").toBase64())}}}}});
    // The "" becomes an empty QString that is not null, so it passes the check that stops a null
    // key.
    auto client = send("", "make it red", KLCreateImageFromData(png));
    ASSERT_EQ(service.requests.size(), 1);
    const FakeImageService::Request &request = service.requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.headers.contains("x-goog-api-key")) << "an empty key is sent as it is";
    EXPECT_EQ(request.headers.value("x-goog-api-key"), "");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    const QJsonArray parts =
        QJsonDocument::fromJson(request.body).object()["contents"].toArray()[0].toObject()["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].toObject()["text"].toString(), "make it red");
    const QJsonObject inlineData = parts[1].toObject()["inline_data"].toObject();
    EXPECT_EQ(inlineData["mime_type"].toString(), "image/png");
    // Naming the format makes this a check of the bytes too: data that is not a PNG gives a null
    // image, whose size is 0 by 0.
    const QImage sent =
        QImage::fromData(QByteArray::fromBase64(inlineData["data"].toString().toLatin1()), "PNG");
    EXPECT_EQ(sent.size(), QSize(4, 3));
    // The streamed message is evaluated only when the check fails, that is, when there is an error
    // to dereference.
    EXPECT_FALSE(client->error()) << client->error()->localizedDescription().toStdString();
    ASSERT_TRUE(client->firstResponseImage()) << "the image part after the text part, its type in capitals";
    EXPECT_EQ(client->firstResponseImage()->width(), 4u);

    // A real key: in its header, and nowhere in the log.
    send("k-e-y-4242", "again");
    EXPECT_EQ(service.requests.last().headers.value("x-goog-api-key"), "k-e-y-4242");
    // The lines gathered since SetUp cover both requests of this test.
    for (const QString &line : logged)
        EXPECT_FALSE(line.contains("k-e-y-4242")) << line.toStdString();
    // Without an image: the text part alone.
    EXPECT_EQ(QJsonDocument::fromJson(service.requests.last().body)
                  .object()["contents"]
                  .toArray()[0]
                  .toObject()["parts"]
                  .toArray()
                  .size(),
              1);
}

TEST_F(NanoBanana, AnswersWithoutAnImageGiveTheirErrors) {
    struct Case {
        const char *name;
        int status;
        QByteArray answer;
        QString domain;
        long long code;
        QString description;
    };
    // For the HTTP failure the code is the status itself. With status 200 the code tells two
    // failures apart: -1 when no part counts as image data, -2 when a part does but its bytes
    // cannot be read as an image. Both last cases carry the same data, so the declared type alone
    // makes the difference.
    const Case cases[] = {
        {"HttpError", 400, "{\"error\": {}}", "GeminiImageGen", 400, "HTTP 400"},
        {"TextOnly", 200, answerWithParts({QJsonObject{{"text", "no picture today"}}}), "GeminiImageGen", -1,
         "No base64 image data found in response."},
        {"NotAnImageType", 200,
         answerWithParts(
             {QJsonObject{{"inlineData", QJsonObject{{"mimeType", "text/plain"}, {"data", "aGVsbG8="}}}}}),
         "GeminiImageGen", -1, "No base64 image data found in response."},
        {"UndecodableImage", 200,
         answerWithParts(
             {QJsonObject{{"inlineData", QJsonObject{{"mime_type", "image/png"}, {"data", "aGVsbG8="}}}}}),
         "GeminiImageGen", -2, "The image in the response could not be read."},
    };
    // One service answers all the cases, so its status and body are set before each request.
    for (const Case &c : cases) {
        service.status = c.status;
        service.answer = c.answer;
        auto client = send("key", "a cat");
        ASSERT_TRUE(client->error()) << c.name;
        EXPECT_EQ(client->error()->domain(), c.domain) << c.name;
        EXPECT_EQ(client->error()->code(), c.code) << c.name;
        EXPECT_EQ(client->error()->localizedDescription(), c.description) << c.name;
        EXPECT_FALSE(client->firstResponseImage()) << c.name;
    }
    service.status = 200;
    service.answer = "not json";
    // For a body that is not JSON just the presence of an error is checked; its domain and code
    // are left open.
    auto client = send("key", "a cat");
    ASSERT_TRUE(client->error());
    EXPECT_FALSE(client->firstResponseImage());
}

TEST_F(NanoBanana, AnOverrideMustBeHttpsAndAnotherHostIsConfirmedFirst) {
    // Writes the address first and then creates a new client, so each call judges the setting it
    // was given. Only the endpoint is asked for; no request starts.
    auto clientFor = [](const QString &url, ns::Error *error) {
        ns::UserDefaults::standardUserDefaults().setObject(url, "nanoBananaAPIURL");
        return KLNanoBanana::create()->endpoint(error);
    };
    // The calls share this error and nothing resets it between them, so a code is checked right
    // after the call that set it.
    ns::Error error;
    EXPECT_FALSE(clientFor("http://example.invalid/v1beta/x", &error));
    EXPECT_EQ(error.code(), KLNanoBanana::AddressRefused);
    // The address names the local machine, so the refusal shows that a loopback host does not
    // excuse this scheme.
    EXPECT_FALSE(clientFor("ftp://127.0.0.1/x", &error));
    EXPECT_FALSE(clientFor("not a url", &error));
    EXPECT_TRUE(hostsAsked.isEmpty()) << "a refused address asks nothing";
    EXPECT_TRUE(clientFor("https://images.example.invalid/v1beta/x", &error));
    EXPECT_EQ(hostsAsked, QStringList{"images.example.invalid"});
    // The same address was accepted a moment ago: the earlier yes does not carry over to a new
    // client. TearDown restores the hook found before the test, not the one from SetUp.
    KLNanoBanana::confirmHost() = [](const QString &) { return false; };
    EXPECT_FALSE(clientFor("https://images.example.invalid/v1beta/x", &error));
    EXPECT_EQ(error.code(), KLNanoBanana::HostNotConfirmed);
    // The built-in host asks nothing.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("nanoBananaAPIURL");
    // The hook still says no at this point, so getting an endpoint shows that the built-in host
    // does not depend on it.
    const auto builtIn = KLNanoBanana::create()->endpoint(&error);
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->toString(), KLNanoBanana::defaultEndpoint());
    // A refused address ends in the block with the error; nothing is sent.
    ns::UserDefaults::standardUserDefaults().setObject("http://example.invalid/x", "nanoBananaAPIURL");
    auto client = KLNanoBanana::create();
    client->setApiKey("key");
    client->setPrompt("a cat");
    bool ran = false;
    client->requestWithResponseBlock([&](KLNanoBanana &) { ran = true; });
    // As with a missing prompt, the block has run by the time the call returns.
    EXPECT_TRUE(ran);
    ASSERT_TRUE(client->error());
    EXPECT_EQ(client->error()->code(), KLNanoBanana::AddressRefused);
    EXPECT_TRUE(service.requests.isEmpty());
}

TEST(ImageDataSearch, FindsImagePartsWhereverTheyStand) {
    // The line break stands inside the base64 text, between its two groups of four characters.
    const QString data = QStringLiteral("aGVs\nbG8=");
    // Parses the text and searches from its top-level object.
    auto find = [](const char *json) { return KLFindFirstImageData(QJsonDocument::fromJson(json).object()); };
    EXPECT_EQ(KLFindFirstImageData(QJsonValue()), std::nullopt);
    EXPECT_EQ(find(R"({"a": [{"inline_data": {"mime_type": "image/png", "data": "aGVsbG8="}}]})"), "hello");
    // Here the image part is the top-level object's own member, in the other spelling; the case
    // above has it inside an array.
    EXPECT_EQ(find(R"({"inlineData": {"mimeType": "image/webp", "data": "aGVsbG8="}})"), "hello");
    // The data decodes just as well as in the cases above; the type alone rules it out.
    EXPECT_EQ(find(R"({"inlineData": {"mimeType": "text/plain", "data": "aGVsbG8="}})"), std::nullopt);
    // No wrapper is needed: an object that itself has an image type and data counts, and the text
    // object before it is passed over.
    EXPECT_EQ(find(R"({"x": [{"text": "t"}, {"mime_type": "Image/PNG", "data": "d29ybGQ="}]})"), "world");
    EXPECT_EQ(DecodeBase64String(data), "hello") << "line breaks are skipped";
    EXPECT_EQ(DecodeBase64String(QString()), std::nullopt);
    // A JSON number is not text, so it gives nothing instead of being converted.
    EXPECT_EQ(DecodeBase64String(QJsonValue(5)), std::nullopt);
    // Four base64 characters carry three bytes, six bits each; a single one holds less than a
    // byte.
    EXPECT_EQ(DecodeBase64String(QStringLiteral("a")), std::nullopt) << "does not decode";
}

} // namespace
