/*
 * Turns a list of rasters into one document held in memory, passing each through a shared drawing
 * context as a page of its own. The context is created with the first image's page size, but every
 * page is begun with its own rectangle, so sizes may differ. One unreadable image fails the whole
 * document, and the output is assigned only after success.
 */
#include "io/PDFCodec.h"

#include "cg/PDFContext.h"
#include "io/ImageIOError.h"
#include "io/ImageTypes.h"
#include "io/RasterConversion.h"

namespace io {

QString PDFCodec::type() const {
    return kTypePDF;
}

bool PDFCodec::decode(const QByteArray &, std::vector<DecodedFrame> &, ns::Error *error) const {
    return fail(error, ErrorUnknownType, QStringLiteral("PDF data is not decoded as an image here"));
}

bool PDFCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                      ns::Error *error) const {
    if (frames.empty()) return fail(error, ErrorBadArgument, QStringLiteral("No image to write as PDF"));
    auto pageOf = [](const EncodeFrame &frame) {
        double dpiX = codec::dpiWidth(frame.properties), dpiY = codec::dpiHeight(frame.properties);
        // The horizontal default comes first because the vertical one falls back on it. At 150
        // dpi, 300 pixels become 300 × 72 / 150 = 144 points.
        if (dpiX <= 0) dpiX = 72;
        if (dpiY <= 0) dpiY = dpiX;
        return QRectF(0, 0, frame.raster.width * 72.0 / dpiX, frame.raster.height * 72.0 / dpiY);
    };
    ns::Error contextError;
    const cg::PDFContextRef pdf = cg::PDFContext::create(pageOf(frames.front()), &contextError);
    if (!pdf) return fail(error, ErrorEncodingFailed, contextError.description());
    for (const EncodeFrame &frame : frames) {
        const cg::ImageRef image = imageFromRaster(frame.raster);
        if (!image)
            return fail(error, ErrorEncodingFailed, QStringLiteral("Could not read an image for the PDF"));
        const QRectF page = pageOf(frame);
        pdf->beginPage(page);
        pdf->drawImage(page, image);
        pdf->endPage();
    }
    // The document is finished here, before its bytes are checked and taken.
    pdf->close();
    if (pdf->data().isEmpty())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Could not encode PDF"));
    out = pdf->data();
    return true;
}

} // namespace io
