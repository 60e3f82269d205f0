// The document's layered PSD through the installed entry: written at 8 bits per channel whatever the
// document's depth (and said so), and answered truthfully when the file cannot be written.

#include "document/GVDocument.h"
#include "document/tests/DocumentTestSupport.h"
#include "foundation/KLAlert.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Log.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDRegistration.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(KLPSDDocumentExport, deepDocumentsAreWrittenAtEightBitsWithAWordAndFailuresAreAnswered) {
    // Has to come before the export, which goes through the entry installed here.
    KLPSDRegister();
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(16, 8));
    document->makeWindowControllers();
    document->setBitDepthMode(2);
    auto layer = GVBitmapLayer::layerWithImage(noiseImage(16, 8, 3), QPointF(0, 0), document);
    layer->setLayerName("Noise");
    document->baseGroup()->addLayer(layer);
    QStringList lines;
    // The sink holds lines by reference, so the previous one is put back right after the export,
    // before an ASSERT can leave the test.
    const ns::LogSink previous = ns::setLogSink([&](const QString &line) { lines << line; });
    const QByteArray data = document->layeredPSDRepresentation();
    ns::setLogSink(previous);
    ASSERT_FALSE(data.isEmpty());
    ns::Error error;
    auto psd = KLPSD::imageWithData(data, &error);
    ASSERT_TRUE(psd) << error.description().toStdString();
    EXPECT_EQ(psd->depth(), 8);
    // Exactly one line: the reduced depth is reported once for the export.
    EXPECT_TRUE(lines.filter("8 bits per channel").size() == 1) << lines.join('\n').toStdString();

    QTemporaryDir dir;
    EXPECT_TRUE(document->writePSDToURL(dir.filePath("ok.psd"), &error));
    // The folder "missing" was not created, which makes the write fail.
    EXPECT_FALSE(document->writePSDToURL(dir.filePath("missing/no.psd"), &error))
        << "a failed write answers NO";
    EXPECT_FALSE(error.description().isEmpty());
    // Saving as PSD asks first; Cancel writes nothing.
    {
        // Answers the alert with its second button in place of a user. The old responder is put
        // back below so that later tests don't get this answer.
        KLAlert::Responder old = KLAlert::setAutomaticResponder([](const KLAlert::Request &) {
            KLAlert::Response response;
            response.modalResponse = KLAlert::SecondButtonReturn;
            return response;
        });
        EXPECT_FALSE(document->saveToFile(dir.filePath("c.psd"), "com.adobe.photoshop-image",
                                          ns::Document::SaveOperationType::SaveTo, &error));
        KLAlert::setAutomaticResponder(old);
    }
    // A false from saveToFile could also mean a failure halfway, so the absence of the file is
    // checked as well.
    EXPECT_FALSE(QFile::exists(dir.filePath("c.psd")));
    document->close();
}
