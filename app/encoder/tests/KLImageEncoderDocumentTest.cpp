// The encoder installed into the document's export and the layers' file export by its registration
// call: options reach the file, the preset road works the same, and failures reach the user.

#include "EncoderTestSupport.h"
#include "document/GVDocument.h"
#include "document/GVDocumentExportServices.h"
#include "document/GVProgressSheet.h"
#include "encoder/KLImageEncoder.h"
#include "encoder/KLImageEncoderRegistration.h"
#include "foundation/KLAlert.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFileServices.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDLayer.h"
#include "psd/KLPSDRegistration.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace encodertest;

namespace {

// A photo-like picture: smooth colour with fine noise, which JPEG cannot make small at high quality.
cg::ImageRef noisyPicture(size_t width, size_t height) {
    auto c = context(width, height, 8);
    // The seed is fixed, so repeated runs get the same noise and the tests with a target size work
    // on the same picture.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-40, 40);
    uint8_t *data = c->data();
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            // Rows are found through bytesPerRow, since a row may be longer than width * 4 bytes.
            uint8_t *p = data + y * c->bytesPerRow() + x * 4;
            // The clamp keeps the sum from wrapping round in a byte. At x = 200 of 400 the base is
            // 127, giving 87 to 167; at x = 399 it is 254, so positive noise above 1 is cut to
            // 255.
            p[0] = uint8_t(std::clamp(int(x * 255 / width) + noise(random), 0, 255));
            p[1] = uint8_t(std::clamp(int(y * 255 / height) + noise(random), 0, 255));
            p[2] = uint8_t(std::clamp(128 + noise(random), 0, 255));
            // Full alpha makes premultiplied and straight values the same, so the colours above
            // can be stored directly.
            p[3] = 255;
        }
    return c->createImage();
}

// A 400 by 300 document with one layer named "Photo", ready to export. The encoder is registered
// after the document's own export services, the order its header asks for. The installed hooks are
// global, so each new fixture simply installs them again.
struct EncoderDocument {
    EncoderDocument() : document(GVDocument::create()) {
        GVInstallDocumentExportServices();
        KLImageEncoderRegister();
        KLPSDRegister();
        document->setColorSpace(cg::ColorSpace::sRGB());
        document->setCanvasSize(QSizeF(400, 300));
        document->makeWindowControllers();
        auto layer = GVBitmapLayer::layerWithImage(noisyPicture(400, 300), QPointF(0, 0), document);
        layer->setLayerName("Photo");
        document->baseGroup()->addLayer(layer);
    }
    ~EncoderDocument() {
        // The save panel runner is static and may hold a test's lambda with references to its
        // locals, so it is cleared before the document closes.
        GVDocument::setSavePanelRunner(nullptr);
        if (!document->isClosed()) document->close();
    }
    // Exports and waits; the alerts shown on the way are collected.
    bool exportTo(const QString &path, const QVariantMap &options) {
        bool done = false, ok = false;
        // The result arrives through a callback that writes to these locals, so the function must
        // not return before it has run. A callback that does not come in time fails the
        // expectation.
        document->writeToURL(path, options,
                             [&](bool success, const ns::Error &) { done = true, ok = success; });
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return ok;
    }
    std::shared_ptr<GVDocument> document;
};

// Answers alerts without showing them and keeps their texts. The responder captures this object,
// so the destructor has to put the previous one back.
struct Alerts {
    Alerts() {
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            titles << request.messageText;
            texts << request.informativeText;
            return KLAlert::Response{};
        });
    }
    ~Alerts() { KLAlert::setAutomaticResponder(previous); }
    KLAlert::Responder previous;
    QStringList titles, texts;
};

// Gives -1 for a missing file, which keeps it apart from an existing empty one of size 0.
qint64 fileSize(const QString &path) {
    return QFileInfo(path).exists() ? QFileInfo(path).size() : -1;
}

} // namespace

// Checks the size limit first, then compares the file byte for byte with a search run directly on
// an encoder. The equality shows that the export adds nothing of its own and picks the same
// quality.
TEST(KLImageEncoderDocument, ExportWithATargetSizeWritesTheHighestFittingJPEG) {
    EncoderDocument d;
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpeg");
    ASSERT_TRUE(d.exportTo(path, {{"uti", io::kTypeJPEG}, {"targetFileSize", 40000}}));
    const qint64 size = fileSize(path);
    EXPECT_GT(size, 0);
    EXPECT_LE(size, 40000);
    // The same search on the document's picture picks the same file.
    auto encoder = KLImageEncoder::encoderWithUTI(io::kTypeJPEG);
    encoder->setValueForEncodingOption(40000, KLImageEncodeTargetFileSize);
    // Metadata takes up bytes in the file, so the direct encoder needs the same properties for the
    // two results to match.
    encoder->setProperties(d.document->exifPropertiesForSaving());
    const QByteArray expected = encoder->encodeContext(d.document->newContextRefUsingVisibleLayers());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
    const auto source = io::ImageSource::createWithData(expected);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->createImageAtIndex(0)->width(), 400u);
}

// The preset carries a quality of 0.9 as well as a target of 30000 bytes; the file must still
// respect the target.
TEST(KLImageEncoderDocument, ThePresetRoadHandsTheTargetOnToo) {
    EncoderDocument d;
    QTemporaryDir dir;
    const QString path = dir.filePath("preset.jpeg");
    // Stands in for the save dialog by returning the path at once.
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &) { return path; });
    d.document->exportWithEncoderAction(QVariantMap{{"uti", io::kTypeJPEG},
                                                    {"compressionAmount", 0.9},
                                                    {"targetFileSize", 30000},
                                                    {"presetTitle", "Small"}});
    // This action takes no completion callback, so the test waits for the file itself; the size is
    // -1 until it exists.
    ASSERT_TRUE(spinUntil([&] { return fileSize(path) > 0; }));
    EXPECT_LE(fileSize(path), 30000);
}

// Fifty bytes are too few for a JPEG of this picture, so the search has to fail. The encoder's own
// error text must then reach the one alert that is shown.
TEST(KLImageEncoderDocument, AnUnreachableTargetTellsWhyAndLeavesNoFile) {
    EncoderDocument d;
    Alerts alerts;
    QTemporaryDir dir;
    const QString path = dir.filePath("tiny.jpeg");
    EXPECT_FALSE(d.exportTo(path, {{"uti", io::kTypeJPEG}, {"targetFileSize", 50}}));
    EXPECT_EQ(alerts.titles, QStringList{"Could Not Export"});
    ASSERT_EQ(alerts.texts.size(), 1);
    EXPECT_TRUE(alerts.texts[0].contains("No encoding within the quality range met the target file size."))
        << alerts.texts[0].toStdString();
    EXPECT_FALSE(QFile::exists(path));
    // Lists the whole folder, not just the target path, so a leftover under another name would be
    // found too.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

// Sends options through the document's export and reads the result back from the file's own
// properties. The PNG case halves both sides, 400 by 300 to 200 by 150, while the TIFF case keeps
// the size and changes only the depth to 16.
TEST(KLImageEncoderDocument, EncoderOptionsReachTheExportedFile) {
    EncoderDocument d;
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QVariantMap options;
        QString file;
        int width, height, depth;
    };
    const Case cases[] = {
        {"scaled PNG",
         {{"uti", io::kTypePNG}, {"scaledWidth", 200}, {"scaledHeight", 150}},
         "a.png",
         200,
         150,
         8},
        {"16-bit TIFF", {{"uti", io::kTypeTIFF}, {"bitsPerComponent", 16}}, "b.tiff", 400, 300, 16},
        {"animated GIF from the document", {{"uti", kUTTypeKLAnimatedGIF}}, "d.gif", 400, 300, 8},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(c.file);
        ASSERT_TRUE(d.exportTo(path, c.options)) << c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        const auto source = io::ImageSource::createWithData(file.readAll());
        // The count is checked before the properties of image 0 are read.
        ASSERT_TRUE(source && source->count() >= 1) << c.name;
        const QVariantMap properties = source->copyPropertiesAtIndex(0);
        EXPECT_EQ(properties.value(io::kPropertyPixelWidth).toInt(), c.width) << c.name;
        EXPECT_EQ(properties.value(io::kPropertyPixelHeight).toInt(), c.height) << c.name;
        EXPECT_EQ(properties.value(io::kPropertyDepth).toInt(), c.depth) << c.name;
    }
}

TEST(KLImageEncoderDocument, FlatAndLayeredPSDAreWrittenByThePSDWriter) {
    EncoderDocument d;
    QTemporaryDir dir;
    // Both types use the same path, so the second export also has to replace the file of the
    // first.
    for (const QString &type : {kUTTypeKLPhotoshopImage, kUTTypeKLLayerdPhotoshop}) {
        const QString path = dir.filePath("picture.psd");
        ASSERT_TRUE(d.exportTo(path, {{"uti", type}})) << type.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto psd = KLPSD::imageWithData(file.readAll(), nullptr);
        ASSERT_TRUE(psd) << type.toStdString();
        EXPECT_EQ(psd->width(), 400u);
        EXPECT_EQ(psd->height(), 300u);
        // Either type gives exactly one layer here, so the count cannot tell them apart. Only the
        // layered file is expected to keep the layer's name.
        ASSERT_EQ(psd->baseLayerGroup()->layers().size(), 1u);
        if (type == kUTTypeKLLayerdPhotoshop) {
            EXPECT_EQ(psd->baseLayerGroup()->layers()[0]->layerName(), "Photo") << "the document's own layer";
        }
    }
}

// Replaces the progress sheet with one that cancels as soon as it begins. The export must still
// call back, with success false, because exportTo() waits for that call.
TEST(KLImageEncoderDocument, CancelOfTheProgressSheetStopsTheEncoding) {
    EncoderDocument d;
    QTemporaryDir dir;
    struct CancellingSheet : GVProgressSheet {
        void beginSheetProgressInDocument(GVDocument &) override { cancel(); }
    };
    GVDocument::setProgressSheetMaker([](GVDocument &) { return std::make_shared<CancellingSheet>(); });
    const QString path = dir.filePath("c.jpeg");
    EXPECT_FALSE(d.exportTo(path, {{"uti", io::kTypeJPEG}, {"targetFileSize", 40000}}));
    // The maker is static; without this reset, exports in later tests would be cancelled as well.
    GVDocument::setProgressSheetMaker(nullptr);
    EXPECT_FALSE(QFile::exists(path));
}

// Calls the two installed layer hooks directly; the document is created only because its fixture
// performs the registration.
TEST(KLImageEncoderDocument, LayersWriteTheirFilesThroughTheEncoder) {
    EncoderDocument d;
    QTemporaryDir dir;
    const GVLayerFileServices &services = GVInstalledLayerFileServices();
    const cg::ImageRef picture = solidContext(10, 6, 0, 1, 0)->createImage();
    const QByteArray jpeg =
        services.encodeImage(picture, io::kTypeJPEG, {{io::kDestinationLossyCompressionQuality, 0.5}});
    // These three bytes open a JPEG stream, which shows that the requested type was honoured.
    ASSERT_TRUE(jpeg.startsWith("\xff\xd8\xff"));
    const QString path = dir.filePath("layer.png");
    ASSERT_TRUE(services.writeImage(picture, path, io::kTypePNG, {}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    // PNG is lossless, so the pure green can be compared exactly; element 1 is the green channel.
    EXPECT_EQ(pixelOf(png, 3, 3)[1], 1.0f);
    // The picture is opaque: no alpha channel is written.
    EXPECT_EQ(io::ImageSource::createWithData(png)->copyPropertiesAtIndex(0).value(io::kPropertyHasAlpha),
              QVariant(false));
}
