/*
 * Prepares one process for the fuzz targets and gives them their shared steps: make a start file,
 * write an input, open it as a document and clear up. initialize() has to run first, because it
 * sets the private folder that temporaryPath() builds on, and redirects the home and XDG folders
 * before the application object exists. Both document helpers let go of their document in an inner
 * block and then call drainEvents(), so that its leftover work does not run into the next input.
 */
#include "FuzzSupport.h"

#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "io/Raster.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Dispatch.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <random>
#include <unistd.h>

namespace orviafuzz {

namespace {

// Empty until initialize() fills it; a temporaryPath() asked for earlier would point into the
// system's own /tmp.
QString &home() {
    static QString path;
    return path;
}

// A fixed seed gives the same pixels on each run. Rows are width * 4 bytes without padding, so
// steps of four visit whole pixels.
cg::ImageRef noise(size_t width, size_t height, unsigned seed) {
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        width, height, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), width * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    std::mt19937 random(seed);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const uint8_t alpha = uint8_t(random());
        // Premultiplied colour may not exceed its alpha, hence the remainder by alpha + 1: alpha 0
        // allows only 0, and alpha 255 the full range.
        for (int c = 0; c < 3; ++c)
            pixels[i + c] = uint8_t(random() % (unsigned(alpha) + 1));
        pixels[i + 3] = alpha;
    }
    return cg::Image::create(format, pixels.data());
}

} // namespace

void initialize(int *argc, char ***argv) {
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The process id keeps fuzzers running side by side apart; the removal below clears what an
    // earlier process with the same id left.
    home() = QDir::tempPath() + QStringLiteral("/orvia-fuzz-%1").arg(getpid());
    QDir(home()).removeRecursively();
    // The empty entry makes the home folder itself.
    for (const char *sub : {"", "/config", "/data", "/cache", "/runtime", "/tmp"})
        QDir().mkpath(home() + QString::fromLatin1(sub));
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home() + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home() + "/cache"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home() + "/runtime"));
    // The XDG rules ask that the runtime folder be open to its owner alone.
    QFile::setPermissions(home() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The log would cost more time than the code under test; ORVIA_FUZZ_VERBOSE keeps it.
    if (qEnvironmentVariableIsEmpty("ORVIA_FUZZ_VERBOSE")) {
        ns::setLogSink([](const QString &) {});
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    }
    // A GUI application without widgets: documents never ask the user anything here.
    static int count = 1;
    // Qt keeps references to the count and the argument array for as long as the application
    // lives, so they are static. The fuzzer's own arguments are not passed on.
    static char name[] = "orvia-fuzz";
    static char *arguments[] = {name, nullptr};
    (void)argc;
    (void)argv;
    new QGuiApplication(count, arguments);
    QCoreApplication::setApplicationName(QStringLiteral("OrviaFuzz"));
    // Far below libFuzzer's malloc limit, and small enough that converting the largest picture
    // allowed stays well inside the per-input time limit under the sanitizers: a file asking for more
    // is refused by the code under test.
    io::setMaximumDecodeBytes(int64_t(32) << 20);
    // 64 << 20 is 67,108,864, twice the figure set for decoding above.
    GVSetDocumentMemoryBudget(double(64 << 20));
}

QString temporaryPath(const QString &name) {
    return home() + QStringLiteral("/tmp/") + name;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile::remove(path);
    // SQLite would take a journal left by the input before as belonging to the new file and could
    // roll it back into it.
    QFile::remove(path + QStringLiteral("-journal"));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void drainEvents() {
    // Background work (thumbnails) ends before the next input, and what it posted runs now.
    ns::waitForBackgroundBlocks();
    QCoreApplication::processEvents();
    // processEvents() does not carry out deleteLater() requests when called like this, so they are
    // sent explicitly, last, to include those made by the events just run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void openNativeFile(const QString &path) {
    {
        auto document = GVDocument::create();
        ns::Error error;
        // A refused file is an ordinary outcome here: the error is not looked at, and the document
        // is closed either way.
        if (document->initWithContentsOfFile(path, GVOrviaTypeIdentifier, &error)) {
            // Render what was read, as the window would.
            (void)document->newCGImage();
        }
        document->close();
    }
    drainEvents();
}

QByteArray makeNativeFile(const QString &path) {
    QByteArray bytes;
    {
        auto document = GVDocument::create();
        document->setCanvasSize(QSizeF(24, 16));
        GVGroupLayer &base = *document->baseGroup();
        auto background =
            GVBitmapLayer::layerWithImage(noise(24, 16, 1), QPointF(0, 0), document->sharedDocument());
        background->setLayerName(QStringLiteral("Background"));
        base.addLayer(background);
        auto group = GVGroupLayer::layerWithSize(QSizeF(24, 16), document->sharedDocument());
        group->setLayerName(QStringLiteral("Group"));
        group->setOpacity(0.75f);
        base.addLayer(group);
        // 8 x 6 pixels at (3, 2) lie wholly within the 24 x 16 canvas.
        auto inner = GVBitmapLayer::layerWithImage(noise(8, 6, 2), QPointF(3, 2), document->sharedDocument());
        inner->setCompositingMode(1);
        group->addLayer(inner);
        inner->addMask();
        document->removeAllUndoActions();
        // With any old file gone, the bytes read below can only come from this save. If saving or
        // opening fails they stay empty, which the caller has to check.
        QFile::remove(path);
        if (document->saveToFile(path, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
        }
        document->close();
    }
    drainEvents();
    return bytes;
}

} // namespace orviafuzz
