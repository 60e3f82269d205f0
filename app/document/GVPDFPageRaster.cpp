#include "document/GVPDFPageRaster.h"

// The renderer's own classes: its public C++ binding always paints the page on opaque paper, so the
// coverage of a page without a background could only be recovered from two renders (on white and
// on black). Its output device left without paper keeps the alpha channel instead.
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <splash/SplashBitmap.h>

namespace {

void quietErrors(ErrorCategory, Goffset, const char *) {}

} // namespace

struct GVPDFPageRaster::State {
    // Sets up (and, with the last user, tears down) the library's global parameters; shared with the
    // library's C++ binding through its count.
    GlobalParamsIniter globals{quietErrors};
    QByteArray data;
    std::unique_ptr<PDFDoc> document;
};

GVPDFPageRaster::GVPDFPageRaster(const QByteArray &data) : state_(std::make_unique<State>()) {
    state_->data = data;
    if (data.isEmpty()) return;
    // The stream reads the shared bytes in place; the document owns the stream.
    auto *stream = new MemStream(state_->data.constData(), 0, Goffset(state_->data.size()), Object(objNull));
    state_->document = std::make_unique<PDFDoc>(stream);
    if (!state_->document->isOk()) state_->document.reset();
}

GVPDFPageRaster::~GVPDFPageRaster() = default;

bool GVPDFPageRaster::isOpen() const {
    return state_->document != nullptr;
}

int GVPDFPageRaster::pageCount() const {
    return state_->document ? state_->document->getNumPages() : 0;
}

QRectF GVPDFPageRaster::cropBox(int pageNumber) const {
    if (pageNumber < 1 || pageNumber > pageCount()) return {};
    Page *page = state_->document->getPage(pageNumber);
    if (!page) return {};
    const PDFRectangle *box = page->getCropBox();
    return QRectF(box->x1, box->y1, box->x2 - box->x1, box->y2 - box->y1);
}

bool GVPDFPageRaster::render(int pageNumber, double scale, int x, int y, int width, int height,
                             const std::function<void(const Pixels &)> &use) const {
    if (pageNumber < 1 || pageNumber > pageCount() || width < 1 || height < 1) return false;
    // No paper: the bitmap starts transparent and keeps each pixel's coverage.
    SplashOutputDev device(splashModeXBGR8, 4, false, nullptr, true);
    device.setFontAntialias(true);
    device.setVectorAntialias(true);
    device.setFreeTypeHinting(false, false);
    device.startDoc(state_->document.get());
    state_->document->displayPageSlice(&device, pageNumber, 72.0 * scale, 72.0 * scale, 0, false, true, false,
                                       x, y, width, height);
    SplashBitmap *bitmap = device.getBitmap();
    if (!bitmap || !bitmap->getDataPtr() || !bitmap->getAlphaPtr() || bitmap->getWidth() != width ||
        bitmap->getHeight() != height || bitmap->getRowSize() < 4 * width)
        return false;
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.colour = bitmap->getDataPtr();
    pixels.colourBytesPerRow = size_t(bitmap->getRowSize());
    pixels.alpha = bitmap->getAlphaPtr();
    pixels.alphaBytesPerRow = size_t(bitmap->getAlphaRowSize());
    use(pixels);
    return true;
}
