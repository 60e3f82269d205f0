// The search for a target file size: a binary search over the whole-percent qualities from the
// ceiling down, keeping the highest quality whose file fits. The halving is planned for at most eight
// runs of the tool (the probe below counts as one); each attempt's data is dropped as soon as a better
// one or the end makes it unneeded.
//
// Two things make it cheaper and sturdier than the plain halving:
// - qualities the tool is given as the same setting (avifenc's 64 quantizers for 101 qualities) make
//   the same file: the second of them is answered from the first without encoding;
// - codecs whose sizes do not fall steadily with the quality (cjxl's files at its lowest qualities grow
//   again) can hide a fitting quality between two attempts where a lower quality gave the larger file.
//   Such a short bracket is tried quality by quality after the halving, from the top down.
//
// cjxl's quality 100 is lossless: on a photo it costs as much as several lossy encodings and its file
// is many times any lossy one. Before paying for it at the ceiling, a probe encodes only a block of the
// picture's 256 × 256 groups losslessly: cjxl codes the groups of a lossless picture each by itself,
// so the whole file holds the codes of the probe's groups (under tables fitted to the whole picture,
// which fit them no better than the probe's own); a probe larger than the target shows that the
// whole cannot fit, and the halving goes on below 100 as after a ceiling that did not fit.
//
// When the probe decided nothing and the whole was encoded too, the halving has one run fewer than it
// needs to pin 95 qualities down exactly. It then places its attempts so that the last one leaves at
// most one untried quality, directly above one that fits: the answer is the best or one below it.

#include "encoder/KLImageEncoder.h"

#include "cg/Image.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// The setting the type's encoder is given for a quality in percent: equal settings make equal files.
int settingOfQuality(const QString &type, int percent) {
    if (type == kUTTypeKLAVIF) return KLImageEncoderAVIFQuantizer(percent);
    return percent;
}

// The lowest quality worth trying: MozJPEG has no quality 0, and cjxl takes none below its lowest.
int lowestQuality(const QString &type) {
    if (type == kUTTypeKLMozJPEG) return 1;
    if (type == kUTTypeKLJPEGXL) return KLImageEncoderLowestJPEGXLQuality;
    return 0;
}

// A bracket between two attempts where the lower quality gave the larger file is tried only when it
// holds at most this many untried qualities: a wider one is left to the halving's answer.
constexpr int kLongestBracket = 3;
// The runs of the tool the halving is planned for, and the most that the brackets may take it to.
constexpr int kPlannedRuns = 8;
constexpr int kMostRuns = 10;

// The most untried qualities that `steps` attempts narrow down to the best or one below it: above a
// quality that fits, and at the bottom of the range where none fits yet (there the lowest quality
// itself must be tried; where its file may be larger than the next one's, as cjxl's is, the next one
// must be tried as well, before it).
int reachAboveAFit(int steps) {
    return (2 << steps) - 1;
}
int reachAtTheBottom(int steps, bool lowestMayGrow) {
    return steps == 0 ? 0 : (2 << steps) - (lowestMayGrow ? 3 : 2);
}

// The next quality to try among the untried lo … hi with `steps` runs left: the middle, unless the
// runs cannot narrow the halves down; then the nearest quality that leaves both halves within reach.
int nextQuality(int lo, int hi, int steps, bool fitBelow, bool lowestMayGrow) {
    const int middle = lo + (hi - lo) / 2;
    if (steps <= 0) return middle;
    const int lowest = hi - reachAboveAFit(steps - 1);
    const int highest =
        lo + (fitBelow ? reachAboveAFit(steps - 1) : reachAtTheBottom(steps - 1, lowestMayGrow));
    return lowest <= highest ? std::clamp(middle, lowest, highest) : middle;
}

// cjxl's group side for lossless pictures.
constexpr int kJPEGXLGroup = 256;

} // namespace

QRect KLImageEncoderJPEGXLProbeRect(const cg::ImageRef &image) {
    if (!image || image->isMask()) return {};
    const int across = int(image->width() / kJPEGXLGroup), down = int(image->height() / kJPEGXLGroup);
    const int groups = across * down;
    if (groups < 2) return {}; // a picture of one group or less is cheap to encode whole
    // About an eighth of the groups, at least one: the targets grow with the picture, a group's
    // lossless code does not.
    const int wanted = std::max(1, groups / 8);
    const int wide = std::min(across, int(std::ceil(std::sqrt(double(wanted)))));
    const int high = std::min(down, (wanted + wide - 1) / wide);

    // How busy each group is: the differences between neighbouring pixels' bytes on every fourth row.
    // Any block gives a sound bound; the busiest one is the likeliest to exceed the target.
    const size_t pixelBytes = std::max<size_t>(1, image->bitsPerPixel() / 8);
    std::vector<quint64> busy(size_t(groups), 0);
    for (int y = 0; y < down * kJPEGXLGroup; y += 4) {
        const uint8_t *row = image->constScanLine(size_t(y));
        for (int gx = 0; gx < across; ++gx) {
            quint64 sum = 0;
            const size_t begin = size_t(gx) * kJPEGXLGroup * pixelBytes + pixelBytes;
            const size_t end = size_t(gx + 1) * kJPEGXLGroup * pixelBytes;
            for (size_t i = begin; i < end; ++i)
                sum += quint64(std::abs(int(row[i]) - int(row[i - pixelBytes])));
            busy[size_t(y / kJPEGXLGroup * across + gx)] += sum;
        }
    }
    // The block of wide × high groups with the largest sum, through the sums of the rectangles from the
    // top-left corner.
    std::vector<quint64> corner(size_t((across + 1) * (down + 1)), 0);
    const auto at = [&](int gx, int gy) -> quint64 & { return corner[size_t(gy * (across + 1) + gx)]; };
    for (int gy = 0; gy < down; ++gy)
        for (int gx = 0; gx < across; ++gx)
            at(gx + 1, gy + 1) =
                busy[size_t(gy * across + gx)] + at(gx, gy + 1) + at(gx + 1, gy) - at(gx, gy);
    int bestX = 0, bestY = 0;
    quint64 bestSum = 0;
    for (int gy = 0; gy + high <= down; ++gy)
        for (int gx = 0; gx + wide <= across; ++gx) {
            const quint64 sum = at(gx + wide, gy + high) - at(gx, gy + high) - at(gx + wide, gy) + at(gx, gy);
            if (sum > bestSum) {
                bestSum = sum;
                bestX = gx;
                bestY = gy;
            }
        }
    return QRect(bestX * kJPEGXLGroup, bestY * kJPEGXLGroup, wide * kJPEGXLGroup, high * kJPEGXLGroup);
}

QByteArray KLImageEncoder::encodePreparedImage(const cg::ImageRef &image, const QVariantMap &properties,
                                               quint64 targetFileSize) {
    lastSearchQuality_ = -1;
    if (targetFileSize == 0) return encodePreparedImageOnce(image, properties);

    const double ceiling = properties.contains(io::kDestinationLossyCompressionQuality)
                               ? properties.value(io::kDestinationLossyCompressionQuality).toDouble()
                               : 1.0;
    if (!std::isfinite(ceiling) || ceiling < 0 || ceiling > 1)
        return failWith(KLImageEncoderErrorCode::InvalidTarget,
                        QStringLiteral("The quality ceiling must be between zero and one."));

    const QString cancelled = QStringLiteral("Image encoding was cancelled.");
    const QString noFit = QStringLiteral("No encoding within the quality range met the target file size.");
    const QString type = uti();
    int hi = int(std::floor(ceiling * 100.0 + 1e-9));
    int lo = lowestQuality(type);
    if (lo > hi)
        return cancelEncoding() ? failWith(KLImageEncoderErrorCode::Cancelled, cancelled)
                                : failWith(KLImageEncoderErrorCode::NoFit, noFit);

    QByteArray best;
    int bestQuality = -1;
    int runs = 0;                        // of the tool: whole encodings and the probe
    std::map<int, qint64> sizeOfQuality; // every quality tried, with its file's size
    std::map<int, qint64> sizeOfSetting; // every setting encoded
    // The probe of cjxl's lossless quality: true when a block of the picture's groups alone is already
    // larger than the target. A probe that fails or fits decides nothing: the whole is encoded.
    auto losslessCannotFit = [&](int quality) {
        if (type != kUTTypeKLJPEGXL || quality != 100) return false;
        const QRect block = KLImageEncoderJPEGXLProbeRect(image);
        if (block.isEmpty()) return false;
        QVariantMap properties_ = properties;
        properties_.insert(io::kDestinationLossyCompressionQuality, 1.0);
        const QByteArray part =
            encodePreparedImageOnce(cg::Image::createWithImageInRect(image, block), properties_);
        ++runs;
        return !part.isEmpty() && quint64(part.size()) > targetFileSize;
    };
    // One attempt: false when it failed or was cancelled (its error set). `fits` tells whether the
    // file fits.
    auto attempt = [&](int quality, bool &fits) {
        const int setting = settingOfQuality(type, quality);
        auto known = sizeOfSetting.find(setting);
        qint64 size = 0;
        if (losslessCannotFit(quality) || cancelEncoding()) {
            if (cancelEncoding()) {
                failWith(KLImageEncoderErrorCode::Cancelled, cancelled);
                return false;
            }
            // Nothing is recorded: the qualities tried next lie far below, with no short bracket between.
            fits = false;
            return true;
        }
        if (known != sizeOfSetting.end()) {
            // Between this quality and the other one of its setting every quality has that setting, so a
            // fitting best lies among them and already holds this very file.
            size = known->second;
        } else {
            QVariantMap properties_ = properties;
            properties_.insert(io::kDestinationLossyCompressionQuality, double(quality) / 100.0);
            QByteArray data = encodePreparedImageOnce(image, properties_);
            ++runs;
            if (data.isEmpty() && cancelEncoding()) {
                // The tool was terminated by the cancel.
                failWith(KLImageEncoderErrorCode::Cancelled, cancelled);
                return false;
            }
            if (data.isEmpty()) {
                failWith(KLImageEncoderErrorCode::AttemptFailed,
                         QStringLiteral("An encoding attempt failed while targeting a file size."));
                return false;
            }
            size = data.size();
            sizeOfSetting.emplace(setting, size);
            if (quint64(size) <= targetFileSize && quality > bestQuality) best = std::move(data);
        }
        sizeOfQuality[quality] = size;
        fits = quint64(size) <= targetFileSize;
        if (fits) bestQuality = std::max(bestQuality, quality);
        return true;
    };

    const bool lowestMayGrow = type == kUTTypeKLJPEGXL;
    for (int quality = hi;;) {
        if (cancelEncoding()) return failWith(KLImageEncoderErrorCode::Cancelled, cancelled);
        bool fits = false;
        if (!attempt(quality, fits)) return QByteArray();
        if (fits)
            lo = quality + 1;
        else
            hi = quality - 1;
        if (runs >= kPlannedRuns || hi < lo) break;
        quality = nextQuality(lo, hi, kPlannedRuns - runs, bestQuality >= 0, lowestMayGrow);
    }

    // Brackets where the sizes rose as the quality fell, above the best so far, from the top down: the
    // first quality in them that fits is the answer (the brackets above it held none).
    std::vector<std::pair<int, int>> brackets; // the untried qualities between, highest first
    for (auto upper = sizeOfQuality.rbegin(); upper != sizeOfQuality.rend(); ++upper) {
        const auto lower = std::next(upper);
        if (lower == sizeOfQuality.rend() || lower->first < bestQuality) break;
        const int untried = upper->first - lower->first - 1;
        if (lower->second > upper->second && untried > 0 && untried <= kLongestBracket)
            brackets.emplace_back(upper->first - 1, lower->first + 1);
    }
    for (const auto &[top, end] : brackets) {
        bool fits = false;
        for (int quality = top; quality >= end && !fits; --quality) {
            if (runs >= kMostRuns) break;
            if (cancelEncoding()) return failWith(KLImageEncoderErrorCode::Cancelled, cancelled);
            if (!attempt(quality, fits)) return QByteArray();
        }
        if (fits || runs >= kMostRuns) break;
    }

    if (cancelEncoding()) return failWith(KLImageEncoderErrorCode::Cancelled, cancelled);
    if (best.isEmpty()) return failWith(KLImageEncoderErrorCode::NoFit, noFit);
    lastSearchQuality_ = bestQuality;
    return best;
}
