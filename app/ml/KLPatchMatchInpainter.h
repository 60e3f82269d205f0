#pragma once

#include "cg/Image.h"
#include "ml/KLInpaintOptions.h"
#include "ml/KLInpaintPyramid.h"
#include "ml/KLRGBA8Image.h"

#include <QRectF>
#include <memory>

// Fills the hole of a picture with texture taken from the rest of it: a nearest-neighbour patch search
// (propagation and random search) and an expectation-maximisation loop of patch votes over a
// resolution pyramid, coarse to fine. The work runs on the processor: each pass over a level is split
// into bands of rows on the shared pool, reading one copy of the match field and writing the other,
// so the result depends on the seed and the picture alone, never on the number of threads.
//
// Only hole pixels (the mask grown by the options' maskGrow) change; known pixels keep their bytes
// exactly, and a hole pixel whose new bytes equal its old ones does not count as changed. One
// inpainter serves one fill at a time; it is not shared between threads.
class KLPatchMatchInpainter {
public:
    // The largest side of a working area; it keeps source coordinates within 16 bits.
    static constexpr int64_t kMaximumDimension = 16384;

    // A new inpainter. The processor path needs no device or kernel library, so this does not fail;
    // the error parameter stays for callers written against failing creation.
    static std::unique_ptr<KLPatchMatchInpainter> create(ns::Error *error = nullptr);

    // A new picture (the input's size) with the hole filled, or null with the error set (codes of
    // KLInpaintErrorCode). The mask must have the picture's size (see KLHoleMapFromCGImage for how
    // it marks holes); a mask without a hole gives a copy of the picture and empty changed bounds.
    cg::ImageRef inpaintImage(const cg::ImageRef &image, const cg::ImageRef &mask,
                              const KLInpaintOptions &options, ns::Error *error = nullptr);
    // The same keeping the 8-bit pictures: the picture as converted and the filled one.
    bool inpaintPictures(const cg::ImageRef &image, const cg::ImageRef &mask, const KLInpaintOptions &options,
                         KLRGBA8Image *before, KLRGBA8Image *after, ns::Error *error = nullptr);
    // The same on the 8-bit picture and a hole map of its size; false with the error set.
    bool inpaint(const KLRGBA8Image &picture, const QByteArray &holeMap, const KLInpaintOptions &options,
                 KLRGBA8Image *result, ns::Error *error = nullptr);

    // The pixels changed by the last fill, with the origin at the bottom left as the layers use it;
    // empty when none changed.
    QRectF changedBounds() const { return changedBounds_; }
    // The same rectangle in top-down rows.
    KLInpaintRect changedRect() const { return changedRect_; }

    struct Level;

private:
    KLPatchMatchInpainter() = default;
    void fillCoarsestLevel(Level &level);
    void runLevel(Level &level, size_t index, Level *coarser, const KLInpaintOptions &options);
    void search(Level &level, const KLInpaintOptions &options);
    void compositeLevel(const Level &level, KLRGBA8Image &into, const KLInpaintRect &crop);

    uint32_t roundCounter_ = 0;
    QRectF changedBounds_;
    KLInpaintRect changedRect_;
};
