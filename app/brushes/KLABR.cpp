// The ABR brush-set reader, over the PSD reader's byte stream, descriptor reader and PackBits decoder.

#include "brushes/KLABR.h"

#include "foundation/GVLog.h"
#include "ns/UserDefaults.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDDescriptor.h"
#include "psd/KLPSDStream.h"
#include "psd/KLPSDUtils.h"

#include <QFileInfo>
#include <QImage>
#include <cstring>

namespace {

// Walks a brush set from a byte stream: a version header, a "samp" section of tip images, a "patt"
// section that is skipped, and a "desc" section whose descriptors are matched to the tips by
// identifier. Both entry points open a stream and hand it to readStream, which calls
// loadBrushInStream for each sample record and then fills in names and numbers. The tips have to
// come first, because brushWithId searches the vector they were appended to. A malformed part
// travels up as a false return with an error, while running out of bytes throws
// KLPSDStreamOverrun, which the entry points catch.
const QString kPSDomain = QStringLiteral("8BPS");
const QString kSignatureDomain = QStringLiteral("8BIM");

// A malformed record or section: the reason is logged and, where an error is asked for, returned.
bool refuse(ns::Error *error, const QString &domain, const QString &reason) {
    GVLog(QStringLiteral("KLABR: %1").arg(reason));
    return ns::fail(error, ns::Error(domain, 1, reason));
}

// The char array of five accepts only a four-character literal with its terminator. The location
// is taken before the read, so the message points at the code itself, and check tells which of the
// numbered calls in readStream failed.
bool expect(KLPSDStream &stream, const char (&code)[5], int check, ns::Error *error) {
    const qint64 location = stream.location();
    const uint32_t found = stream.readInt32();
    if (found == KLPSDFourCC(code)) return true;
    return refuse(error, kSignatureDomain,
                  QStringLiteral("%1:%2 invalid signature at loc %3 '%4', expected '%5'")
                      .arg(QStringLiteral("readDataAtURL"))
                      .arg(check)
                      .arg(location)
                      .arg(KLPSDStringForHFSTypeCode(found), QString::fromLatin1(code)));
}

// A missing key or a value of another type gives a null pointer, so callers test the result before
// using it.
KLPSDDescriptorPtr descriptorAt(const KLPSDDescriptor &descriptor, const QString &key) {
    return descriptor.attributes().value(key).value<KLPSDDescriptorPtr>();
}

// Rounds up to a multiple of four: 45 becomes 48 and 48 stays 48. Lengths come from unsigned
// 32-bit fields, so adding 3 in 64 bits cannot overflow.
qint64 padded(qint64 length) {
    return (length + 3) & ~qint64(3);
}

} // namespace

QString KLPSBrush::description() const {
    return QStringLiteral("KLPSBrush %1 %2 diameter: %3 angle: %4 spacing: %5 hardness: %6 roundness: %7")
        .arg(name, computed ? QStringLiteral("computed") : QStringLiteral("sampled"))
        .arg(diameter, 0, 'f', 6)
        .arg(angle, 0, 'f', 6)
        .arg(spacing, 0, 'f', 6)
        .arg(hardness, 0, 'f', 6)
        .arg(roundness, 0, 'f', 6);
}

std::unique_ptr<KLABR> KLABR::brushesWithContetsOfURL(const QString &path, ns::Error *error,
                                                      bool printDebugInfo) {
    // A directory fails this test as well as a missing path, and both return before error is
    // touched.
    if (!QFileInfo(path).isFile()) return nullptr;
    KLPSDSetDebug(printDebugInfo ||
                  ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("KLPSDDebug")));
    auto abr = std::make_unique<KLABR>();
    return abr->readDataAtURL(path, error) ? std::move(abr) : nullptr;
}

// Callers must test the returned pointer, not the error: a stream that cannot be made and data
// that ends early both return null without setting one.
std::unique_ptr<KLABR> KLABR::brushesWithData(const QByteArray &data, ns::Error *error) {
    std::unique_ptr<KLPSDStream> stream = KLPSDStream::PSDStreamForReadingData(data);
    if (!stream) return nullptr;
    auto abr = std::make_unique<KLABR>();
    try {
        if (!abr->readStream(*stream, error)) return nullptr;
    } catch (const KLPSDStreamOverrun &overrun) {
        // Data ending early: nothing is returned, and nothing read so far is kept.
        GVLog(QString::fromStdString(overrun.what()));
        return nullptr;
    }
    return abr;
}

bool KLABR::readDataAtURL(const QString &path, ns::Error *error) {
    std::unique_ptr<KLPSDStream> stream = KLPSDStream::PSDStreamForReadingURL(path);
    if (!stream) return refuse(error, kPSDomain, QStringLiteral("Empty ABR file"));
    try {
        if (readStream(*stream, error)) return true;
    } catch (const KLPSDStreamOverrun &overrun) {
        GVLog(QString::fromStdString(overrun.what()));
    }
    // Reached after a refusal as well as after an overrun, so an object the caller still holds
    // keeps no partly read set.
    brushes.clear();
    return false;
}

// Expects the stream at the start of the data. An overrun is not caught here, so a direct caller
// has to handle the exception.
bool KLABR::readStream(KLPSDStream &stream, ns::Error *error) {
    brushes.clear();
    if (!stream.hasLengthToRead(4)) return refuse(error, kPSDomain, QStringLiteral("Empty ABR file"));
    version = stream.readInt16();
    KLPSDDebug(QStringLiteral("Version %1").arg(version));
    if (version <= 5) {
        GVLog(QStringLiteral("KLABR Doesn't support brush versions less than 6"));
        return ns::fail(error, ns::Error(kPSDomain, 1, QStringLiteral("ABR format is too old")));
    }
    // Selects the size of the gap in each record's header, so it must be known before
    // loadBrushInStream runs.
    versionVersion = stream.readInt16();
    KLPSDDebug(QStringLiteral("Lame version of brushes in file %1").arg(versionVersion));

    if (!expect(stream, "8BIM", 1, error) || !expect(stream, "samp", 2, error)) return false;
    const qint64 sectionLength = stream.readInt32();
    const qint64 sectionStart = stream.location();
    if (!stream.hasLengthToRead(sectionLength))
        return refuse(error, kPSDomain, QStringLiteral("The sample section is longer than the file"));
    const qint64 sectionEnd = sectionStart + sectionLength;
    KLPSDDebug(QStringLiteral("Finding brush count"));
    qint64 count = 0;
    // The first pass only counts, hopping from one length field to the next: a record of 45 bytes
    // takes 4 + 48. It also proves that each padded record lies inside the section before any tip
    // is decoded.
    while (stream.location() < sectionEnd) {
        const qint64 length = stream.readInt32();
        // When the length field itself crosses the section's end, the remainder is negative and
        // even a zero length is refused.
        if (padded(length) > sectionEnd - stream.location())
            return refuse(error, kPSDomain, QStringLiteral("A brush record runs past its section"));
        stream.skipLength(padded(length));
        // Keeps the count within the 16 bits of numberOfBrushes; the 65536th record is refused
        // instead of wrapping to zero.
        if (++count > 0xFFFF) return refuse(error, kPSDomain, QStringLiteral("Too many brush records"));
    }
    numberOfBrushes = uint16_t(count);
    KLPSDDebug(QStringLiteral("%1 brushes in ABR file").arg(numberOfBrushes));
    // The second pass starts over at the first record and moves by the same padded steps, so after
    // the last one the stream stands exactly at the section's end, where the next signature is
    // expected.
    stream.seekToLocation(sectionStart);
    for (int i = 0; i < numberOfBrushes; ++i) {
        KLPSDDebug(
            QStringLiteral("Attempting to load brush %1 at location %2").arg(i).arg(stream.location()));
        if (!loadBrushInStream(stream, error)) {
            KLPSDDebug(QStringLiteral("Problem loading brush %1").arg(i));
            brushes.clear();
            return false;
        }
    }

    if (!expect(stream, "8BIM", 3, error) || !expect(stream, "patt", 4, error)) return false;
    stream.skipLength(stream.readInt32());
    if (!expect(stream, "8BIM", 5, error) || !expect(stream, "desc", 6, error)) return false;
    stream.skipLength(30);
    if (!expect(stream, "Brsh", 7, error) || !expect(stream, "VlLs", 8, error)) return false;
    // The count is signed, so zero or a negative number skips the loop and leaves the tips without
    // names or numbers.
    const int32_t items = stream.readSInt32();
    for (int32_t i = 0; i < items; ++i) {
        if (!expect(stream, "Objc", 9, error)) return false;
        KLPSDDescriptorPtr item = KLPSDDescriptor::descriptorWithStream(stream, nullptr);
        if (!item) return refuse(error, kPSDomain, QStringLiteral("A brush descriptor does not read"));
        KLPSDDescriptorPtr tip = descriptorAt(*item, QStringLiteral("Brsh"));
        const QString identifier =
            tip ? tip->attributes().value(QStringLiteral("sampledData")).toString() : QString();
        // A descriptor with no identifier, or with one no tip carries, becomes a computed brush
        // appended behind the tips. Two descriptors naming the same tip write to the same brush,
        // and the later one wins.
        KLPSBrushPtr brush = brushWithId(identifier);
        if (!brush) {
            brush = std::make_shared<KLPSBrush>();
            brush->computed = true;
            brushes.push_back(brush);
        }
        if (tip) {
            brush->name = tip->attributes().value(QStringLiteral("Nm  ")).toString();
            brush->angle = tip->doubleValue(QStringLiteral("Angl"), 0);
            brush->diameter = tip->doubleValue(QStringLiteral("Dmtr"), 0);
            brush->spacing = tip->doubleValue(QStringLiteral("Spcn"), 0);
            brush->hardness = tip->doubleValue(QStringLiteral("Hrdn"), 0);
            brush->roundness = tip->doubleValue(QStringLiteral("Rndn"), 0);
        }
        // The jitter is assigned only when present; otherwise the brush keeps its zero.
        if (KLPSDDescriptorPtr scatter = descriptorAt(*item, QStringLiteral("scatterDynamics"));
            scatter && scatter->attributes().contains(QStringLiteral("jitter")))
            brush->scatterJitter = scatter->doubleValue(QStringLiteral("jitter"), 0);
        // The name on the outer descriptor is read last, so it replaces the one taken from the
        // tip.
        if (item->attributes().contains(QStringLiteral("Nm  ")))
            brush->name = item->attributes().value(QStringLiteral("Nm  ")).toString();
    }
    return true;
}

// Expects the stream at a record's length field. On success one brush is appended and the stream
// stands at the next record; on failure nothing is appended and the position is unspecified.
bool KLABR::loadBrushInStream(KLPSDStream &stream, ns::Error *error) {
    const qint64 length = stream.readInt32();
    const qint64 start = stream.location();
    if (!stream.hasLengthToRead(length))
        return refuse(error, kPSDomain, QStringLiteral("A brush record is longer than the file"));
    const qint64 end = start + length;
    // What is left of the record after the fields read so far.
    auto left = [&] { return end - stream.location(); };

    // The order matters: one byte must remain before the identifier's length is read, and the last
    // test counts what remains after that byte.
    if (left() < 1 || stream.readInt8() != 36 || left() < 36)
        return refuse(error, kPSDomain, QStringLiteral("A brush record has no 36-byte identifier"));
    auto brush = std::make_shared<KLPSBrush>();
    brush->sampledDataID = stream.readPSDStringOfLength(36);
    KLPSDDebug(QStringLiteral("idString: %1").arg(brush->sampledDataID));
    const qint64 gap = versionVersion == 1 ? 10 : versionVersion == 2 ? 264 : 0;
    if (versionVersion == 1) KLPSDDebug(QStringLiteral("reading computed brush"));
    // The 19 bytes are four corners of 4 bytes, a 2-byte depth and a 1-byte compression. With a
    // gap of 264 the record must still hold 283 bytes.
    if (left() < gap + 19)
        return refuse(error, kPSDomain, QStringLiteral("A brush record ends in its header"));
    stream.skipLength(gap);
    // The corners are stored as top, left, bottom, right, and must be read in that order.
    const qint64 top = stream.readInt32(), left0 = stream.readInt32();
    const qint64 bottom = stream.readInt32(), right = stream.readInt32();
    const int depth = stream.readInt16();
    const int compression = stream.readInt8();
    KLPSDDebug(QStringLiteral("%1 %2 %3 %4, depth: %5, comp: %6")
                   .arg(top)
                   .arg(left0)
                   .arg(bottom)
                   .arg(right)
                   .arg(depth)
                   .arg(compression));
    if (depth != 8 || (compression != 0 && compression != 1))
        return refuse(error, kPSDomain, QStringLiteral("A brush tip is not 8-bit raw or run-length data"));
    // The corners are unsigned 32-bit numbers, so their differences fit in 64 bits without overflow.
    const qint64 width = right - left0, height = bottom - top;
    // Both limits are needed: 30000 × 30000 passes the side limit but its 900,000,000 pixels
    // exceed 268,435,456, while 16384 × 16384 just fits. Testing the sides first also bounds the
    // product.
    if (width <= 0 || height <= 0 || width > kMaximumSide || height > kMaximumSide ||
        width * height > kMaximumPixels)
        return refuse(error, kPSDomain,
                      QStringLiteral("A brush tip of %1 × %2 pixels is refused").arg(width).arg(height));
    QImage pixels(int(width), int(height), QImage::Format_Grayscale8);
    if (pixels.isNull()) return refuse(error, kPSDomain, QStringLiteral("No memory for a brush tip"));
    if (compression == 0) {
        if (left() < width * height)
            return refuse(error, kPSDomain, QStringLiteral("A brush tip's pixels run past its record"));
        // QImage aligns its scan lines to four bytes while the file's rows are packed, so a tip 5
        // pixels wide has lines of 8 bytes and must be copied row by row.
        for (qint64 y = 0; y < height; ++y)
            std::memcpy(pixels.scanLine(int(y)), stream.readBytesInPlace(width), size_t(width));
    } else {
        // The table holds two bytes per row and is checked before the vector is sized from the
        // height.
        if (left() < 2 * height)
            return refuse(error, kPSDomain, QStringLiteral("A brush tip's row table runs past its record"));
        std::vector<uint16_t> counts(static_cast<size_t>(height));
        qint64 total = 0;
        for (qint64 y = 0; y < height; ++y) {
            counts[size_t(y)] = stream.readInt16();
            // The worst useful encoding spends a header byte on every pixel, which is twice the
            // width; anything longer cannot be a plain row.
            if (counts[size_t(y)] > 2 * width)
                return refuse(error, kPSDomain,
                              QStringLiteral("A run-length row is longer than twice the width"));
            total += counts[size_t(y)];
        }
        if (left() < total)
            return refuse(error, kPSDomain, QStringLiteral("A brush tip's rows run past its record"));
        std::vector<uint8_t> row(static_cast<size_t>(width)), shortRow(static_cast<size_t>(width));
        for (qint64 y = 0; y < height; ++y) {
            const size_t n = counts[size_t(y)];
            // The stream advances once here, and both decodes below read the same bytes through
            // this pointer.
            const uint8_t *source = stream.readBytesInPlace(qint64(n));
            // Each row decodes to exactly width bytes: it fits in width bytes, and it does not fit in
            // the width − 1 bytes left after a one-byte offset (the decoder refuses to write past its
            // capacity).
            if (!KLPSDDecodeRLE(source, 0, n, row.data(), 0, size_t(width)))
                return refuse(error, kPSDomain, QStringLiteral("A run-length row decodes past the width"));
            if (KLPSDDecodeRLE(source, 0, n, shortRow.data(), 1, size_t(width)))
                return refuse(error, kPSDomain,
                              QStringLiteral("A run-length row decodes short of the width"));
            std::memcpy(pixels.scanLine(int(y)), row.data(), size_t(width));
        }
    }
    KLPSDDebug(QStringLiteral("Location after brush bitmap data: %1").arg(stream.location()));
    brush->image = cg::Image::createFromQImage(pixels);
    if (!brush->image)
        return refuse(error, kPSDomain, QStringLiteral("%1:%2").arg("loadBrushInStream").arg(1));
    brushes.push_back(brush);
    // Skips padding and any bytes left unread in the record, keeping in step with the counting
    // pass.
    stream.seekToLocation(start + padded(length));
    return true;
}

KLPSBrushPtr KLABR::brushWithId(const QString &identifier) const {
    // Computed brushes carry an empty sampledDataID, so without this test a descriptor lacking an
    // identifier would match an earlier computed brush and overwrite it.
    if (identifier.isEmpty()) return nullptr;
    for (const KLPSBrushPtr &brush : brushes)
        if (brush->sampledDataID == identifier) return brush;
    return nullptr;
}
