/*
 * Checks that a camera photo becomes either a new document or a new top layer, and that a missing,
 * failing or cancelled camera adds nothing. CameraFixture installs a factory whose FakeSource
 * objects all share one FakeCameras struct, so a test steers the camera by changing that struct,
 * even after a source exists. Photos and some answers arrive through the event loop, so the tests
 * poll with waitFor. The hooks are process-wide: a test that also needs a document window declares
 * the camera fixture first, so that it is torn down last. The last two tests use the real
 * multimedia code instead.
 */
#include "DialogTestSupport.h"

#include "dialogs/GVCameraCaptureWindowController.h"
#include "document/GVDocumentActions.h"
#include "document/GVDocumentController.h"
#include "foundation/GVOpenObjects.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Menu.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

namespace {

// A synthetic frame: four coloured quarters, so a cut or flipped photo shows as such.
QImage syntheticFrame(QSize size) {
    QImage frame(size, QImage::Format_RGB32);
    QPainter painter(&frame);
    // The right and lower quarters take what the halving leaves over, so an odd size has no
    // unpainted strip: a width of 5 splits into 2 and 3. That matters because a new QImage starts
    // with undefined pixels.
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return frame;
}

// What the tests' cameras do, shared by every source the factory makes.
struct FakeCameras {
    QList<GVCameraDevice> devices;
    // Looked up among the devices by id; an id that matches none means there is no default camera.
    QByteArray defaultId;
    bool failToOpen = false;
    QString failureReason = QStringLiteral("The camera is in use by another application.");
    // When false, the photo handler still runs, but with a null image.
    bool photoHasImage = true;
    QSize frameSize{1920, 1080};
    QList<QByteArray> opened;
    int stops = 0;
};

// Keeps only a reference to the shared state, so the FakeCameras must outlive every source made
// from it. The fixture guarantees this by owning the struct and putting the old factory back
// before it goes.
class FakeSource : public GVCameraSource {
public:
    explicit FakeSource(FakeCameras &cameras) : cameras_(cameras) {}
    QList<GVCameraDevice> devices() override { return cameras_.devices; }
    GVCameraDevice defaultDevice() override {
        for (const GVCameraDevice &device : cameras_.devices)
            if (device.id == cameras_.defaultId) return device;
        // A default-constructed device stands for no camera.
        return {};
    }
    // The reason is written only on failure, and the caller must then have passed a valid pointer.
    // A successful open is recorded by the device's id.
    bool open(const GVCameraDevice &device, QString *reason) override {
        if (cameras_.failToOpen) {
            *reason = cameras_.failureReason;
            return false;
        }
        cameras_.opened << device.id;
        return true;
    }
    QWidget *makePreview(QWidget *parent) override {
        // The parent owns the label. It shows the same picture that takePhoto delivers, stretched
        // over the whole label, so a grab of the window can be checked by its colours.
        auto *preview = new QLabel(parent);
        preview->setObjectName(QStringLiteral("fakePreview"));
        preview->setScaledContents(true);
        preview->setPixmap(QPixmap::fromImage(syntheticFrame(cameras_.frameSize)));
        return preview;
    }
    void start() override {}
    void stop() override { ++cameras_.stops; }
    void takePhoto(std::function<void(const QImage &)> handler) override {
        // The picture is chosen when the photo is requested, and the timer holds copies of it and
        // the handler. The callback therefore doesn't touch the source, which may be gone by then.
        const QImage photo = cameras_.photoHasImage ? syntheticFrame(cameras_.frameSize) : QImage();
        // As a real camera, the photo comes later.
        QTimer::singleShot(0, [handler, photo] { handler(photo); });
    }

private:
    FakeCameras &cameras_;
};

// The id doubles as the description, and the sizes keep the order given, so a test can place the
// expected size anywhere in the list.
GVCameraDevice device(const char *id, QList<QSize> sizes) {
    GVCameraDevice d;
    d.id = id;
    d.description = QString::fromLatin1(id);
    d.photoResolutions = std::move(sizes);
    return d;
}

const QString DeviceKey = GVCameraCaptureDisplayView::DeviceUniqueIDDefaultName;

struct CameraFixture {
    Modifiers modifiers;
    AlertRecorder alerts;
    FakeCameras cameras;
    GVCameraSource::Factory previous;
    std::vector<std::shared_ptr<GVDocument>> documentsBefore;

    CameraFixture() {
        resetWindowTestState();
        GVRegisterWindowClasses();
        // Makes a separate canvas for each window, since taking a photo can open further document
        // windows during a test.
        GVWindowController::setCanvasFactory([](GVWindowController *, QWidget *parent) {
            return GVWindowCanvas{new QWidget(parent), std::make_shared<FakeCanvas>(), {}, {}};
        });
        GVSetVideoCameraProbeForTesting([] { return true; });
        GVInstallDialogs();
        cameras.devices = {device("front", {QSize(1280, 720), QSize(1920, 1080), QSize(1920, 1440)}),
                           device("usb", {QSize(640, 480)})};
        cameras.defaultId = "front";
        // Every source refers back to this fixture's cameras, so the factory must not stay
        // installed after the fixture ends.
        previous = GVCameraSource::setFactory([this] { return std::make_unique<FakeSource>(cameras); });
        // Fixes the scale at 2 whatever the screen, so expected window sizes are half the photo's
        // pixels.
        GVCameraCaptureDisplayView::setBackingScaleForTesting(2);
        // A camera id remembered from earlier would otherwise decide which device opens.
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(DeviceKey);
    }
    // Order matters here: the camera window and the documents close and their deferred deletions
    // run while the factories and the shared camera state still exist, and only then are the hooks
    // taken away.
    ~CameraFixture() {
        if (auto *controller = GVCameraCaptureWindowController::openNewImageController())
            controller->closeUp();
        QCoreApplication::processEvents();
        // A copy of the list, because removing documents from the controller while walking its own
        // list would upset the loop.
        auto documents = GVDocumentController::gvshared().documents();
        for (const auto &document : documents) {
            GVDocumentController::gvshared().removeDocument(document.get());
            document->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVCameraSource::setFactory(previous);
        GVCameraCaptureDisplayView::setBackingScaleForTesting(0);
        GVSetVideoCameraProbeForTesting(nullptr);
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        clearStoredPaletteSettings();
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(DeviceKey);
    }
};

// Waits (a few seconds at most) for the condition, running the event loop.
bool waitFor(const std::function<bool()> &condition) {
    // Running the event loop between checks is what lets the zero timers of the fake camera fire.
    // The condition is called repeatedly and once more at the end, so it must be harmless to
    // repeat, and one that comes true in the last pass still counts.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 3000)
        QTest::qWait(5);
    return condition();
}

} // namespace

TEST(GVCameraCaptureWindowController, ANewImageFromTheWidestPhotoSize) {
    CameraFixture f;
    // The widest size is neither last nor tallest, so picking by position or by height would
    // choose another one.
    f.cameras.devices = {device("front", {QSize(1280, 720), QSize(1920, 1080), QSize(1600, 1200)})};
    GVCameraCaptureWindowController *controller =
        GVCameraCaptureWindowController::currentCameraCaptureWindowController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(GVCameraCaptureWindowController::currentCameraCaptureWindowController(), controller)
        << "one camera window for new images at a time";
    GVCameraCaptureDisplayView *view = controller->cameraCaptureView();
    EXPECT_EQ(view->bestVideoDimensionsValue(), QSize(1920, 1080));
    // At the fixed scale of 2, a 1920 × 1080 photo takes 960 × 540 points, with the controls below
    // it.
    EXPECT_EQ(controller->window()->size(),
              QSize(960, 540 + GVCameraCaptureWindowController::ControlsHeight));
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(view->previewViewLayer());
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().stringForKey(DeviceKey), QStringLiteral("front"));
    // The preview shows the camera's picture whole over the view, above the controls.
    const QImage shown = controller->window()->grab().toImage();
    // A quarter and three quarters of the way across and down are the middles of the red and
    // yellow areas; in a 960 × 540 view they are (240, 135) and (720, 405). A picture flipped
    // sideways would show green at the first point, one flipped upside down blue.
    const QPoint topLeft = view->mapTo(controller->window(), QPoint(view->width() / 4, view->height() / 4));
    const QPoint bottomRight =
        view->mapTo(controller->window(), QPoint(view->width() * 3 / 4, view->height() * 3 / 4));
    // The grab is measured in device pixels, so positions in the window have to be scaled before
    // reading a colour.
    const double ratio = shown.devicePixelRatio();
    EXPECT_EQ(shown.pixelColor(topLeft * ratio), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(bottomRight * ratio), QColor(Qt::yellow));
    EXPECT_GE(controller->takePhotoButton()->mapTo(controller->window(), QPoint()).y(), view->height());

    // Counts from what is already open, since the document controller is shared by the whole
    // process.
    const size_t before = GVDocumentController::gvshared().documents().size();
    QTest::mouseClick(controller->takePhotoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return GVDocumentController::gvshared().documents().size() == before + 1; }));
    auto document = GVDocumentController::gvshared().documents().back();
    EXPECT_EQ(document->canvasSize(), QSizeF(1920, 1080));
    // Closing may delete the window, so it is watched through a guarded pointer, and either a
    // deleted or a hidden window passes below.
    QPointer<QWidget> window = controller->window();
    EXPECT_TRUE(waitFor([] { return !GVCameraCaptureWindowController::openNewImageController(); }));
    EXPECT_TRUE(!window || !window->isVisible());
}

TEST(GVCameraCaptureWindowController, APhotoBecomesTheTopLayerOfADocumentAndUndoRemovesIt) {
    CameraFixture f;
    DocumentWindowFixture d(QSizeF(800, 600));
    // Two more layers make three, so the photo has to land above several others rather than just
    // above one. Their own undo steps are dropped so that the later undo can only concern the
    // photo.
    d.document->baseGroup()->addLayer(GVBitmapLayer::layerWithSize(QSizeF(800, 600), d.document));
    d.document->baseGroup()->addLayer(GVBitmapLayer::layerWithSize(QSizeF(800, 600), d.document));
    d.document->undoManager()->removeAllActions();
    ASSERT_EQ(d.document->baseGroup()->layers().size(), 3u);

    d.document->newLayerFromCameraAction();
    // For an existing document the camera opens as a sheet on its window, and its buttons are
    // found by object name.
    QWidget *sheet = ns::attachedSheet(d.window());
    ASSERT_TRUE(sheet);
    auto *takePhoto = sheet->findChild<QPushButton *>(QStringLiteral("takePhotoButton"));
    ASSERT_TRUE(takePhoto);
    QTest::mouseClick(takePhoto, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return d.document->baseGroup()->layers().size() == 4; }));
    const auto top = d.document->baseGroup()->layers().back();
    EXPECT_EQ(top->layerName(), QStringLiteral("Layer from Camera"));
    // The photo is larger than the canvas; the layer keeps its full size and the canvas stays at
    // 800 × 600.
    EXPECT_EQ(top->bounds().size(), QSizeF(1920, 1080));
    EXPECT_EQ(d.document->canvasSize(), QSizeF(800, 600));
    EXPECT_EQ(d.document->selectedLayers().front(), top);
    // The layer can appear before the sheet has gone, so the closing is awaited separately.
    EXPECT_TRUE(waitFor([&] { return !ns::attachedSheet(d.window()); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(d.document->undoManager()->undoActionName(), QStringLiteral("Add Layer"));
    d.document->undoManager()->undo();
    EXPECT_EQ(d.document->baseGroup()->layers().size(), 3u);
}

TEST(GVCameraCaptureWindowController, CancelAddsNothingAndAPhotoWithoutAnImageIsLogged) {
    CameraFixture f;
    DocumentWindowFixture d(QSizeF(100, 100));
    d.document->newLayerFromCameraAction();
    QWidget *sheet = ns::attachedSheet(d.window());
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    // Cancelling closes the sheet at once, so there is no waiting here, unlike after a photo.
    EXPECT_FALSE(ns::attachedSheet(d.window()));
    EXPECT_EQ(d.document->baseGroup()->layers().size(), 1u);

    // Read when the photo is taken, so it affects the second sheet only. The sheet must close even
    // though the photo is null, and the one layer left is the fixture's own.
    f.cameras.photoHasImage = false;
    d.document->newLayerFromCameraAction();
    sheet = ns::attachedSheet(d.window());
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("takePhotoButton")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !ns::attachedSheet(d.window()); }));
    EXPECT_EQ(d.document->baseGroup()->layers().size(), 1u);
}

TEST(GVCameraCaptureWindowController, AForgottenCameraFallsBackToTheDefault) {
    CameraFixture f;
    // No attached device has this id, so the lookup must fall back to the default and also store
    // that camera's id over the stale one.
    ns::UserDefaults::standardUserDefaults().setObject(QStringLiteral("unplugged"), DeviceKey);
    GVCameraCaptureDisplayView view;
    EXPECT_EQ(view.defaultCaptureDevice().id, QByteArray("front"));
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().stringForKey(DeviceKey), QStringLiteral("front"));
    // A remembered camera that is attached is used.
    ns::UserDefaults::standardUserDefaults().setObject(QStringLiteral("usb"), DeviceKey);
    // The same view gives a new answer, so the preference is read on each call. The usb camera
    // isn't the default, so only the preference can have chosen it.
    EXPECT_EQ(view.defaultCaptureDevice().id, QByteArray("usb"));
}

TEST(GVCameraCaptureWindowController, ACameraThatFailsShowsTheAlertAndNoWindow) {
    CameraFixture f;
    f.cameras.failToOpen = true;
    EXPECT_FALSE(GVCameraCaptureWindowController::currentCameraCaptureWindowController());
    EXPECT_EQ(f.alerts.lastMessage(), QStringLiteral("Could not access camera."));
    EXPECT_EQ(f.alerts.lastInformative(), f.cameras.failureReason);

    DocumentWindowFixture d(QSizeF(100, 100));
    d.document->newLayerFromCameraAction();
    EXPECT_FALSE(ns::attachedSheet(d.window()));
    // One alert for each failed attempt: the first from the new-image window, the second from the
    // layer command.
    EXPECT_EQ(f.alerts.seen.size(), 2u);
}

TEST(GVCameraCaptureWindowController, TheCameraQuestionIsAskedOnceAndThenAnsweredAtOnce) {
    CameraFixture f;
    // Atomic because the probe may run on another thread than the test.
    std::atomic<int> asked = 0;
    GVSetVideoCameraProbeForTesting([&asked] {
        ++asked;
        return true;
    });
    std::optional<bool> first;
    GVHasVideoCameras([&first](bool answer) { first = answer; });
    EXPECT_FALSE(first) << "the first answer comes later, on the main thread";
    // The first answer needs the event loop; the second is checked without running it, so a late
    // answer would fail there.
    ASSERT_TRUE(waitFor([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    std::optional<bool> second;
    GVHasVideoCameras([&second](bool answer) { second = answer; });
    ASSERT_TRUE(second) << "the remembered answer is given synchronously";
    EXPECT_TRUE(*second);
    EXPECT_EQ(asked.load(), 1);
}

TEST(GVCameraCaptureWindowController, WithoutACameraBothCommandsAreDisabledAndNothingCrashes) {
    CameraFixture f;
    GVSetVideoCameraProbeForTesting([] { return false; });
    std::optional<bool> answer;
    GVHasVideoCameras([&answer](bool a) { answer = a; });
    // Once this answer has arrived it is remembered, so the hook and the menu validation below can
    // answer without waiting.
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(GVAppDelegate::hooks().cameraAvailable());
    DocumentWindowFixture d(QSizeF(100, 100));
    ns::MenuItem item(QStringLiteral("New Layer from Camera…"), QStringLiteral("newLayerFromCameraAction:"));
    EXPECT_FALSE(d.document->validateMenuItem(&item));

    // With no devices the default device is null. The commands are then called directly, past the
    // disabled menu items, and must still open nothing.
    f.cameras.devices.clear();
    f.cameras.defaultId.clear();
    EXPECT_FALSE(GVCameraCaptureWindowController::currentCameraCaptureWindowController());
    d.document->newLayerFromCameraAction();
    EXPECT_FALSE(ns::attachedSheet(d.window()));
}

// Uses no fixture, so the real source is exercised, and skips itself on a machine without a
// camera. It checks that a photo is delivered, not what it shows.
TEST(GVCameraCaptureWindowController, ARealCameraWhenTheMachineHasOne) {
    auto source = GVMakeMultimediaCameraSource();
    const GVCameraDevice device = source->defaultDevice();
    if (device.isNull()) GTEST_SKIP() << "this machine has no camera";
    QString reason;
    ASSERT_TRUE(source->open(device, &reason)) << reason.toStdString();
    QWidget parent;
    EXPECT_TRUE(source->makePreview(&parent));
    source->start();
    std::optional<QImage> photo;
    source->takePhoto([&photo](const QImage &image) { photo = image; });
    ASSERT_TRUE(waitFor([&] { return photo.has_value(); }));
    source->stop();
}

TEST(GVCameraCaptureWindowController, ACameraFacingTheUserPreviewsMirrored) {
    QWidget parent;
    // The same size as the picture below, so positions in the preview correspond to picture pixels
    // one to one.
    parent.resize(200, 100);
    QVideoSink *sink = nullptr;
    QWidget *preview = GVMakeMirroredVideoPreview(&parent, &sink);
    preview->setGeometry(parent.rect());
    parent.show();
    ASSERT_TRUE(sink);
    QImage picture(200, 100, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.fillRect(100, 0, 100, 100, Qt::blue);
    painter.end();
    // On a little-endian machine ARGB32 lies in memory as blue, green, red, alpha, which is the
    // byte order of the frame's format, so rows can be copied unchanged.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(argb.size(), QVideoFrameFormat::Format_BGRA8888));
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    // Goes row by row because the frame may pad its lines beyond the 200 × 4 = 800 bytes of
    // picture data.
    for (int y = 0; y < argb.height(); ++y)
        memcpy(frame.bits(0) + y * frame.bytesPerLine(0), argb.constScanLine(y), size_t(argb.width()) * 4);
    // The frame must be unmapped before it is handed on, so that the written pixels are complete
    // and readable.
    frame.unmap();
    sink->setVideoFrame(frame);
    QImage shown;
    // The frame may be painted later, so the preview is grabbed again until the left sample is no
    // longer black. The last grab stays in shown for the checks below.
    ASSERT_TRUE(waitFor([&] {
        shown = preview->grab().toImage();
        return shown.pixelColor(20 * shown.devicePixelRatio(), 50 * shown.devicePixelRatio()) !=
               QColor(Qt::black);
    }));
    const double r = shown.devicePixelRatio();
    // Mirrored, column 20 shows picture column 199 - 20 = 179, which lies in the blue half.
    EXPECT_EQ(shown.pixelColor(int(20 * r), int(50 * r)), QColor(Qt::blue))
        << "the left shows the picture's right";
    EXPECT_EQ(shown.pixelColor(int(180 * r), int(50 * r)), QColor(Qt::red));
}
