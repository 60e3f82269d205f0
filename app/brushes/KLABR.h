#pragma once

#include "cg/Image.h"
#include "ns/Error.h"

#include <QString>
#include <memory>
#include <vector>

class KLPSDStream;

// One brush of a brush-set file: a sampled tip (an 8-bit grey image) or a computed one (numbers
// only), with the numbers of its descriptor as stored in the file.
class KLPSBrush {
public:
    cg::ImageRef image;
    QString sampledDataID;
    QString name;
    double angle = 0, diameter = 0, spacing = 0, hardness = 0, roundness = 0, scatterJitter = 0;
    bool computed = false;

    QString description() const;
};
using KLPSBrushPtr = std::shared_ptr<KLPSBrush>;

// The reader of ABR brush-set files, version 6 and later: the sampled tips of the sample section,
// then the brush descriptors, which name, size and shape the tips (or describe computed brushes).
// All or nothing: a file with any malformed part gives no brushes. Every length in a sampled-tip
// record is checked against the bytes present before anything is allocated.
class KLABR {
public:
    // Largest side of a tip and largest tip, in pixels.
    static constexpr qint64 kMaximumSide = 30000;
    static constexpr qint64 kMaximumPixels = 256ll * 1024 * 1024;

    // The brushes of the file; none when there is no file (no error) or it does not read (the error
    // says why when it can). The PSD reader's debug output is switched on by printDebugInfo, else
    // follows the preference "KLPSDDebug".
    static std::unique_ptr<KLABR> brushesWithContetsOfURL(const QString &path, ns::Error *error,
                                                          bool printDebugInfo = false);
    // The same over bytes in memory (the fuzz target and the tests).
    static std::unique_ptr<KLABR> brushesWithData(const QByteArray &data, ns::Error *error);

    bool readDataAtURL(const QString &path, ns::Error *error);
    bool readStream(KLPSDStream &stream, ns::Error *error);
    bool loadBrushInStream(KLPSDStream &stream, ns::Error *error);
    KLPSBrushPtr brushWithId(const QString &identifier) const;

    uint16_t version = 0;
    uint16_t versionVersion = 0;
    uint16_t numberOfBrushes = 0;
    std::vector<KLPSBrushPtr> brushes;
};
