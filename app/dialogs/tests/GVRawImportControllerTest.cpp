#include "DialogTestSupport.h"

#include "../../../platform/ci/tests/RAWTestFiles.h"

#include "dialogs/GVRawImportController.h"
#include "document/GVDocumentController.h"
#include "layers/GVLayer.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

struct RawFixture {
    Modifiers modifiers;
    AlertRecorder alerts;
    QTemporaryDir folder;
    std::vector<QPointer<GVRawImportController>> opened;
    RawFixture() {
        resetWindowTestState();
        GVRegisterWindowClasses();
        GVWindowController::setCanvasFactory([](GVWindowController *, QWidget *parent) {
            return GVWindowCanvas{new QWidget(parent), std::make_shared<FakeCanvas>(), {}, {}};
        });
        GVInstallDialogs();
    }
    ~RawFixture() {
        for (const auto &controller : opened)
            if (controller) controller->closeDown();
        auto documents = GVDocumentController::gvshared().documents();
        for (const auto &document : documents) {
            GVDocumentController::gvshared().removeDocument(document.get());
            document->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        clearStoredPaletteSettings();
    }
    GVRawImportController *open(const RAWTestFile &file, const QString &name = QStringLiteral("raw.dng")) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(file.write(path));
        auto *controller = GVRawImportController::showRawImportControllerForFileAtURL(path);
        opened.push_back(controller);
        return controller;
    }
};

double meanOf(const QImage &image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / std::max(1, image.width() * image.height());
}

} // namespace

TEST(GVRawImportController, TheWindowShowsTheFileAndItsControls) {
    RawFixture f;
    RAWTestFile file;
    file.width = 600;
    file.height = 400;
    auto *c = f.open(file);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->window()->windowTitle(), "raw.dng");
    EXPECT_TRUE(c->window()->isVisible());
    EXPECT_EQ(c->cameraLabel()->text(), "Test Camera (Kestrel)");
    // A 14-bit file offers 8, 16 and 32 bits and starts on 16.
    EXPECT_EQ(c->depthPopUp()->numberOfItems(), 3);
    EXPECT_EQ(c->depthPopUp()->selectedTag(), 16);
    // What the decoder does not do is disabled.
    ASSERT_EQ(c->unsupportedControls().size(), 4);
    for (QWidget *control : c->unsupportedControls())
        EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(c->previewImage().isNull());

    // More exposure brightens the preview; the label's reset brings it back.
    const double before = meanOf(c->previewImage());
    c->exposureField()->setText("1");
    emit c->exposureField()->editingFinished();
    EXPECT_DOUBLE_EQ(c->rawFilter()->exposure(), 1);
    EXPECT_DOUBLE_EQ(c->exposureSlider()->doubleValue(), 1);
    EXPECT_GT(meanOf(c->previewImage()), before * 1.2);
    c->resetFilterKey();
    EXPECT_DOUBLE_EQ(c->rawFilter()->exposure(), 0);
}

TEST(GVRawImportController, TheSizeKeepsTheFilesAspectRatio) {
    RawFixture f;
    RAWTestFile file;
    file.width = 600;
    file.height = 400;
    auto *c = f.open(file);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->targetSize(), QSize(600, 400));
    const struct {
        bool width;
        int typed;
        QSize expected;
    } cases[] = {{true, 300, {300, 200}}, {false, 100, {150, 100}}, {true, 2, {5, 5}}, {true, 5, {5, 5}}};
    for (const auto &row : cases) {
        ns::TextField *field = row.width ? c->widthField() : c->heightField();
        field->setText(QString::number(row.typed));
        emit field->editingFinished();
        EXPECT_EQ(c->targetSize(), row.expected) << row.typed;
        EXPECT_EQ(c->widthField()->integerValue(), row.expected.width());
        EXPECT_EQ(c->heightField()->integerValue(), row.expected.height());
    }
}

TEST(GVRawImportController, OpenMakesTheDocument) {
    RawFixture f;
    RAWTestFile file;
    file.width = 600;
    file.height = 400;
    auto *c = f.open(file);
    ASSERT_TRUE(c);
    c->widthField()->setText("300");
    emit c->widthField()->editingFinished();
    // Ctrl+Open keeps the window.
    auto kept = c->openDocument(true);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(c->isClosed());
    auto document = c->openDocument(false);
    ASSERT_TRUE(document);
    EXPECT_TRUE(c->isClosed());
    EXPECT_EQ(document->canvasSize(), QSizeF(300, 200));
    EXPECT_EQ(document->bitDepthMode(), 1);
    ASSERT_FALSE(document->layers().empty());
    EXPECT_EQ(document->layers().front()->layerName(), "raw.dng");
    const QVariantMap tiff = document->exifDictionary().value("{TIFF}").toMap();
    EXPECT_EQ(tiff.value("Make").toString(), "Kestrel");
    EXPECT_EQ(tiff.value("Model").toString(), "Test Camera");
    EXPECT_EQ(GVDocumentController::gvshared().documents().size(), 2u);
}

TEST(GVRawImportController, AFileTheDecoderCannotReadShowsTheAlert) {
    RawFixture f;
    const QString path = f.folder.filePath("x.dng");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no camera wrote this");
    file.close();
    EXPECT_EQ(GVRawImportController::showRawImportControllerForFileAtURL(path), nullptr);
    ASSERT_EQ(f.alerts.seen.size(), 1u);
    EXPECT_EQ(f.alerts.lastMessage(), "The file “x.dng” could not be opened.");
    EXPECT_EQ(f.alerts.lastInformative(), "Orvia currently does not support this raw file format.");
}
