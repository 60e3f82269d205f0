// The search for a target file size: a binary search over the whole-percent qualities from the
// ceiling down, keeping the highest quality whose file fits. At most ten encodings; each attempt's
// data is dropped as soon as a better one or the end makes it unneeded.
//
// Two things make it cheaper and sturdier than the plain halving:
// - qualities the tool is given as the same setting (avifenc's 64 quantizers for 101 qualities) make
//   the same file: the second of them is answered from the first without encoding;
// - codecs whose sizes do not fall steadily with the quality (cjxl's files at its lowest qualities grow
//   again) can hide a fitting quality between two attempts where a lower quality gave the larger file.
//   Such a short bracket is tried quality by quality after the halving, from the top down.

#include "encoder/KLImageEncoder.h"

#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <cmath>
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
constexpr int kMostEncodings = 10;

} // namespace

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
    int encodings = 0;
    std::map<int, qint64> sizeOfQuality; // every quality tried, with its file's size
    std::map<int, qint64> sizeOfSetting; // every setting encoded
    // One attempt: false when it failed (its error set). `fits` tells whether the file fits.
    auto attempt = [&](int quality, bool &fits) {
        const int setting = settingOfQuality(type, quality);
        auto known = sizeOfSetting.find(setting);
        qint64 size = 0;
        if (known != sizeOfSetting.end()) {
            // Between this quality and the other one of its setting every quality has that setting, so a
            // fitting best lies among them and already holds this very file.
            size = known->second;
        } else {
            QVariantMap properties_ = properties;
            properties_.insert(io::kDestinationLossyCompressionQuality, double(quality) / 100.0);
            QByteArray data = encodePreparedImageOnce(image, properties_);
            ++encodings;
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

    int mid = hi;
    for (int n = 0;; ++n) {
        if (cancelEncoding()) return failWith(KLImageEncoderErrorCode::Cancelled, cancelled);
        bool fits = false;
        if (!attempt(mid, fits)) return QByteArray();
        if (fits)
            lo = mid + 1;
        else
            hi = mid - 1;
        if (n > 8 || hi < lo) break;
        mid = lo + (hi - lo) / 2;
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
            if (encodings >= kMostEncodings) break;
            if (cancelEncoding()) return failWith(KLImageEncoderErrorCode::Cancelled, cancelled);
            if (!attempt(quality, fits)) return QByteArray();
        }
        if (fits || encodings >= kMostEncodings) break;
    }

    if (cancelEncoding()) return failWith(KLImageEncoderErrorCode::Cancelled, cancelled);
    if (best.isEmpty()) return failWith(KLImageEncoderErrorCode::NoFit, noFit);
    lastSearchQuality_ = bestQuality;
    return best;
}
