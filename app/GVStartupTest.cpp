#include "GVStartup.h"

#include "ci/CIFilter.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVCIImageAdditions.h"
#include "layers/GVLayer.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Nothing else in this test binary registers anything: what is found afterwards is what the
// program's start-up registers.
TEST(GVStartup, ProgramFindsNamedFiltersAndStoredFilterChains) {
    const QString name = QStringLiteral("GVGrayscaleFilter");
    ASSERT_FALSE(ci::CIFilter::filterWithName(name)) << "registered before start-up";
    ASSERT_FALSE(GVLayer::installedFilterChainCoders().imageFilterWithName);
    const QString destinationOut = GVCIFilterForCGBlendMode(23)->name();
    ASSERT_NE(GVCIFilterForCGBlendModeOrDefault(23)->name(), destinationOut);

    GVRegisterAtStartup();

    EXPECT_TRUE(ci::CIFilter::filterWithName(name));
    // Helpers that blend by mode number use the blend-mode table for every mode.
    EXPECT_EQ(GVCIFilterForCGBlendModeOrDefault(23)->name(), destinationOut);
    const auto &coders = GVLayer::installedFilterChainCoders();
    ASSERT_TRUE(coders.imageFilterWithName && coders.filterChainFromParameterList &&
                coders.parameterListFromFilterChain && coders.imageFilterFromCIFilter);

    // A layer finds a filter by name, and its chain survives the stored form.
    auto layer = std::make_shared<GVLayer>();
    ASSERT_TRUE(layer->appendFilterWithName(name, {}));
    const QVariantList stored = coders.parameterListFromFilterChain(layer->styleChain());
    const GVLayerFilterChain restored = coders.filterChainFromParameterList(stored);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0]->name(), name);

    GVRegisterAtStartup(); // a second call changes nothing
    EXPECT_TRUE(ci::CIFilter::filterWithName(name));
}

// After start-up a PSD file opened from outside becomes a new untitled layered document through the
// PSD reader the program installs.
TEST(GVStartup, APSDFileOpensAsANewLayeredDocument) {
    GVRegisterAtStartup();
    QTemporaryDir dir;
    const QString path = dir.filePath("two layers.psd");
    {
        auto &controller = GVDocumentController::gvshared();
        auto source = controller.makeUntitledDocumentWithSize(QSizeF(8, 6));
        ASSERT_TRUE(source);
        QImage red(8, 6, QImage::Format_RGBA8888_Premultiplied);
        red.fill(Qt::red);
        source->addNewLayerWithImage(cg::Image::createFromQImage(red));
        ASSERT_TRUE(
            source->saveToFile(path, "com.adobe.photoshop-image", ns::Document::SaveOperationType::SaveTo));
        controller.removeDocument(source.get());
        source->close();
    }
    std::shared_ptr<GVDocument> opened;
    ns::Error error;
    ASSERT_TRUE(GVDocumentController::gvshared().openDocumentWithContentsOfURL(path, &opened, &error))
        << error.description().toStdString();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->layers().size(), 2u);
    EXPECT_EQ(opened->canvasSize(), QSizeF(8, 6));
    EXPECT_TRUE(opened->filePath().isEmpty());
    EXPECT_TRUE(opened->isDocumentEdited());
    GVDocumentController::gvshared().removeDocument(opened.get());
    opened->close();
}
