// The comparison reads both files whole, decodes the first image of each and draws both into
// contexts of one layout (four bytes a pixel), so that the row pass compares bytes in place without
// copying them or making per-pixel objects. A grey pair is drawn into RGB contexts: the grey contexts
// of the bitmap helpers hold two bytes a pixel, and converting both images alike keeps their
// difference.

#include "diagnostics/GVImageComparison.h"

#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "diagnostics/GVDiagnosticsServices.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVLog.h"
#include "io/ImageSource.h"
#include "ns/Dispatch.h"
#include "ns/Geometry.h"

#include <QFile>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

QByteArray readWhole(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

cg::ImageRef firstImage(const QByteArray &data) {
    const io::ImageSourceRef source = io::ImageSource::createWithData(data);
    return source ? source->createImageAtIndex(0) : nullptr;
}

QString describe(const cg::ColorSpaceRef &space) {
    return space ? space->debugDescription() : QStringLiteral("(null)");
}

void give(QString *message, const QString &text) {
    if (message) *message = text;
}

QString rectText(const cg::ImageRef &image) {
    return ns::stringFromRect(QRectF(0, 0, double(image->width()), double(image->height())));
}

// The colour space both contexts of a pair are made in when the images' spaces differ in their
// number of components: the one with more; a grey result becomes sRGB (see the file comment).
cg::ColorSpaceRef contextSpace(const cg::ColorSpaceRef &own, const cg::ColorSpaceRef &other) {
    cg::ColorSpaceRef space = own ? own : GVSharedSRGBColorSpace();
    if (other && other->numberOfComponents() > space->numberOfComponents()) space = other;
    if (space->numberOfComponents() < 3) space = GVSharedSRGBColorSpace();
    return space;
}

// The shared state of the row pass: a flag that only goes from true to false, and the message slot.
// Each differing row logs its five lines and records its message under the lock, so that the lines of
// two rows never interleave.
struct RowPass {
    const cg::BitmapContextRef &a;
    const cg::BitmapContextRef &b;
    size_t width;
    size_t height;
    int tolerance;
    std::atomic<bool> equal{true};
    std::mutex lock;
    QString message;

    void compareRow(size_t memoryRow) {
        if (!equal.load(std::memory_order_relaxed) || width == 0) return;
        const uint8_t *rowA = a->constData() + memoryRow * a->bytesPerRow();
        const uint8_t *rowB = b->constData() + memoryRow * b->bytesPerRow();
        for (size_t x = 0; x < width; ++x) {
            const uint8_t *pa = rowA + 4 * x;
            const uint8_t *pb = rowB + 4 * x;
            int diff[4];
            bool differs = false;
            for (int c : {3, 0, 1, 2}) {
                diff[c] = std::abs(int(pa[c]) - int(pb[c]));
                if (diff[c] > tolerance) differs = true;
            }
            if (!differs) continue;
            equal.store(false, std::memory_order_relaxed);
            // Row y counts from the bottom edge: memory row 0 is the top row.
            const qint64 y = qint64(height - 1 - memoryRow);
            const QString where = QStringLiteral("different pixel at: %1,%2 (tolerance %3)")
                                      .arg(qint64(x))
                                      .arg(y)
                                      .arg(tolerance);
            std::lock_guard guard(lock);
            GVLogUp(where);
            const std::pair<const char *, int> channels[] = {{"A", 3}, {"R", 0}, {"G", 1}, {"B", 2}};
            for (const auto &[name, c] : channels)
                GVLogUp(QStringLiteral("%1: %2 %3 (%4 diff) %5")
                            .arg(QLatin1String(name))
                            .arg(pa[c])
                            .arg(pb[c])
                            .arg(diff[c])
                            .arg(diff[c] > tolerance ? 1 : 0));
            message = where;
            return;
        }
    }
};

} // namespace

bool GVImagesEqualAtPathsWithTolerance(const QString &pathA, const QString &pathB, int tolerance,
                                       bool matchProfiles, QString *message) {
    const QByteArray dataA = readWhole(pathA);
    if (dataA.isEmpty()) {
        GVDiagnosticsBeep();
        GVLogUp(QStringLiteral("a Invalid data for %1").arg(pathA));
        give(message, QStringLiteral("Invalid data for %1").arg(pathA));
        return false;
    }
    const QByteArray dataB = readWhole(pathB);
    if (dataB.isEmpty()) {
        GVDiagnosticsBeep();
        GVLogUp(QStringLiteral("b Invalid data for %1").arg(pathB));
        give(message, QStringLiteral("Invalid data for %1").arg(pathB));
        return false;
    }

    const cg::ImageRef imageA = firstImage(dataA);
    const cg::ImageRef imageB = firstImage(dataB);
    // Bytes that decode to no image are as unusable as no bytes: the same report, no beep needed to
    // tell them apart.
    if (!imageA || !imageB) {
        const bool first = !imageA;
        const QString &path = first ? pathA : pathB;
        GVDiagnosticsBeep();
        GVLogUp(QStringLiteral("%1 Invalid data for %2").arg(first ? "a" : "b", path));
        give(message, QStringLiteral("Invalid data for %1").arg(path));
        return false;
    }

    bool headerDiffers = false;
    if (matchProfiles && !GVColorSpaceEqualsColorSpace(imageA->colorSpace(), imageB->colorSpace())) {
        GVLogUp(QStringLiteral("COLOR SPACES ARE OFF!"));
        GVLogUp(QStringLiteral("CGImageGetColorSpace(imageRefA): %1 %2")
                    .arg(describe(imageA->colorSpace()), pathA));
        GVLogUp(QStringLiteral("CGImageGetColorSpace(imageRefB): %1 %2")
                    .arg(describe(imageB->colorSpace()), pathB));
        give(message, QStringLiteral("Color spaces are off: %1 vs %2")
                          .arg(describe(imageA->colorSpace()), describe(imageB->colorSpace())));
        headerDiffers = true;
    }
    if (imageA->bitsPerComponent() != imageB->bitsPerComponent()) {
        GVLogUp(QStringLiteral("BIT DEPTHS ARE OFF!"));
        GVLogUp(QStringLiteral("CGImageGetBitsPerComponent(imageRefA): %1 %2")
                    .arg(qint64(imageA->bitsPerComponent()))
                    .arg(pathA));
        GVLogUp(QStringLiteral("CGImageGetBitsPerComponent(imageRefB): %1 %2")
                    .arg(qint64(imageB->bitsPerComponent()))
                    .arg(pathB));
        give(message, QStringLiteral("Bit depths are off: %1 vs %2")
                          .arg(qint64(imageA->bitsPerComponent()))
                          .arg(qint64(imageB->bitsPerComponent())));
        headerDiffers = true;
    }
    if (headerDiffers) {
        GVDiagnosticsOpenDocument(pathA);
        GVDiagnosticsOpenDocument(pathB);
        return false;
    }

    // Sizes are checked before anything is drawn: contexts of the first image's size could not hold
    // the second image's rows anyway.
    if (imageA->width() != imageB->width() || imageA->height() != imageB->height()) {
        GVLogUp(QStringLiteral("The dimensions are wrong!"));
        GVLogUp(QStringLiteral("%1: %2").arg(pathA, rectText(imageA)));
        GVLogUp(QStringLiteral("%1: %2").arg(pathB, rectText(imageB)));
        give(message, QStringLiteral("The dimensions are wrong"));
        return false;
    }

    const size_t width = imageA->width();
    const size_t height = imageA->height();
    cg::ColorSpaceRef spaceA = imageA->colorSpace() ? imageA->colorSpace() : GVSharedSRGBColorSpace();
    cg::ColorSpaceRef spaceB = imageB->colorSpace() ? imageB->colorSpace() : GVSharedSRGBColorSpace();
    if (spaceA->numberOfComponents() != spaceB->numberOfComponents() || spaceA->numberOfComponents() < 3) {
        spaceA = contextSpace(spaceA, spaceB);
        spaceB = spaceA;
    }
    const cg::BitmapContextRef contextA = GVCGBitmapContextCreate(spaceA, double(width), double(height));
    const cg::BitmapContextRef contextB = GVCGBitmapContextCreate(spaceB, double(width), double(height));
    if (!contextA || !contextB || contextA->bitsPerPixel() != 32 || contextB->bitsPerPixel() != 32) {
        GVLogUp(QStringLiteral("Could not make the comparison's bitmap contexts for %1 and %2")
                    .arg(pathA, pathB));
        give(message, QStringLiteral("Could not make the comparison's bitmap contexts"));
        return false;
    }
    GVCGContextCopyImage(contextA, imageA);
    GVCGContextCopyImage(contextB, imageB);

    RowPass pass{contextA, contextB, width, height, tolerance};
    ns::dispatchApply(height, [&pass](size_t row) { pass.compareRow(row); });
    if (pass.equal.load()) return true;

    give(message, pass.message);
    GVDiagnosticsOpenDocument(pathA);
    GVDiagnosticsOpenDocument(pathB);
    GVDiagnosticsOpenComparison(pathA, pathB);
    GVLogUp(QStringLiteral("cp %1 %2").arg(pathB, pathA));
    return false;
}
