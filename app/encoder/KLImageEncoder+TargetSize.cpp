// The search for a target file size: a binary search over the whole-percent qualities from the
// ceiling down, keeping the last (and so the highest) quality whose file fits. At most ten encodings;
// each attempt's data is dropped as soon as a better one or the end makes it unneeded.

#include "encoder/KLImageEncoder.h"

#include "io/ImageProperties.h"

#include <cmath>

QByteArray KLImageEncoder::encodePreparedImage(const cg::ImageRef &image, const QVariantMap &properties,
                                               quint64 targetFileSize) {
    if (targetFileSize == 0) return encodePreparedImageOnce(image, properties);

    const double ceiling = properties.contains(io::kDestinationLossyCompressionQuality)
                               ? properties.value(io::kDestinationLossyCompressionQuality).toDouble()
                               : 1.0;
    if (!std::isfinite(ceiling) || ceiling < 0 || ceiling > 1)
        return failWith(KLImageEncoderErrorCode::InvalidTarget,
                        QStringLiteral("The quality ceiling must be between zero and one."));

    const QString cancelled = QStringLiteral("Image encoding was cancelled.");
    const QString noFit = QStringLiteral("No encoding within the quality range met the target file size.");
    int hi = int(std::floor(ceiling * 100.0 + 1e-9));
    // The MozJPEG compressor has no quality 0.
    int lo = uti() == kUTTypeKLMozJPEG ? 1 : 0;
    if (lo > hi)
        return cancelEncoding() ? failWith(KLImageEncoderErrorCode::Cancelled, cancelled)
                                : failWith(KLImageEncoderErrorCode::NoFit, noFit);

    QByteArray best;
    int mid = hi;
    for (int n = 0;; ++n) {
        if (cancelEncoding()) return failWith(KLImageEncoderErrorCode::Cancelled, cancelled);
        {
            QVariantMap attempt = properties;
            attempt.insert(io::kDestinationLossyCompressionQuality, double(mid) / 100.0);
            QByteArray data = encodePreparedImageOnce(image, attempt);
            if (data.isEmpty())
                return failWith(KLImageEncoderErrorCode::AttemptFailed,
                                QStringLiteral("An encoding attempt failed while targeting a file size."));
            if (quint64(data.size()) > targetFileSize) {
                hi = mid - 1;
            } else {
                best = std::move(data);
                lo = mid + 1;
            }
        }
        if (n > 8 || hi < lo) break;
        mid = lo + (hi - lo) / 2;
    }
    if (cancelEncoding()) return failWith(KLImageEncoderErrorCode::Cancelled, cancelled);
    if (best.isEmpty()) return failWith(KLImageEncoderErrorCode::NoFit, noFit);
    return best;
}
