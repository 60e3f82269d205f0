/*
 * Validates the values of the selected resize type, turns the algorithm into the document's code,
 * then scales, names and saves each document. Since validation comes first, the loop can read the
 * selected type's optionals directly.
 */
#include "intents/GVResizeImage.h"

#include "document/GVDocument.h"

namespace {

// A double as the shortest text that reads back exactly, with ".0" for whole numbers.
QString shortestDouble(double value) {
    // Used for the error message: 0 becomes "0.0" and -5 becomes "-5.0".
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // An exponent, "nan" or "inf" is left as it is, since ".0" after it would not be a number.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

const GVAppEnum<GVResizeTypeAppEnum, 3> &GVResizeImage::resizeTypes() {
    // Each row ties a case to its raw value and its display title.
    static const GVAppEnum<GVResizeTypeAppEnum, 3> table{
        "Resize Type",
        {{{GVResizeTypeAppEnum::resizeSize, "resizeSize", "Size"},
          {GVResizeTypeAppEnum::resizePercentage, "resizePercentage", "Percentage"},
          {GVResizeTypeAppEnum::resizeLongestEdge, "resizeLongestEdge", "Longest Edge"}}}};
    return table;
}

const GVAppEnum<GVResizeAlgorithmAppEnum, 5> &GVResizeImage::resizeAlgorithms() {
    static const GVAppEnum<GVResizeAlgorithmAppEnum, 5> table{
        "Resize Algorithm",
        {{{GVResizeAlgorithmAppEnum::lanczos, "lanczos", "Lanczos"},
          {GVResizeAlgorithmAppEnum::nearestNeighbor, "nearestNeighbor", "Nearest Neighbor"},
          {GVResizeAlgorithmAppEnum::simpleAffine, "simpleAffine", "Simple Affine"},
          {GVResizeAlgorithmAppEnum::bicubic, "bicubic", "Bicubic"},
          {GVResizeAlgorithmAppEnum::superResolution, "superResolution", "Super Resolution (@4x)"}}}};
    return table;
}

int GVResizeImage::algorithmCode(std::optional<GVResizeAlgorithmAppEnum> algorithm) {
    // Indexed by the case; the last entry serves when no algorithm is given.
    static constexpr int codes[6] = {2, 3, 1, 4, 5, 2};
    // The cast makes the enum's declaration order part of the table: bicubic is case 3 and gives
    // 4. Reordering or adding cases means changing `codes` too, and index 5 must stay the entry
    // for no algorithm.
    return codes[algorithm ? int(*algorithm) : 5];
}

GVIntentResult GVResizeImage::perform() {
    // The percentage becomes a fraction, so 50 gives 0.5. A missing percentage gives 1.0 and
    // passes the check, while 0 and negative numbers fail it.
    const double factor = inputPercentage ? double(*inputPercentage) / 100.0 : 1.0;
    if (inputResizeType == GVResizeTypeAppEnum::resizePercentage && factor < 0.000001)
        return GVIntentResult::failure(
            QStringLiteral("A percentage of %1 is invalid.").arg(shortestDouble(factor * 100)));
    // A missing edge is reported as 0, the same as an entered 0.
    if (inputResizeType == GVResizeTypeAppEnum::resizeLongestEdge &&
        (!inputLongestEdge || *inputLongestEdge <= 0))
        return GVIntentResult::failure(
            QStringLiteral("A longest edge of %1 is invalid.").arg(inputLongestEdge.value_or(0)));
    if (inputResizeType == GVResizeTypeAppEnum::resizeSize &&
        (!inputWidth || *inputWidth <= 0 || !inputHeight || *inputHeight <= 0))
        return GVIntentResult::failure(QStringLiteral("A size of %1 × %2 is invalid.")
                                           .arg(inputWidth.value_or(0))
                                           .arg(inputHeight.value_or(0)));
    const int code = algorithmCode(inputResizeAlgorithm);

    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        if (inputResizeType == GVResizeTypeAppEnum::resizePercentage) {
            document.scaleImageWithPercentage(factor, code);
        } else if (inputResizeType == GVResizeTypeAppEnum::resizeLongestEdge) {
            const QRectF bounds = document.canvasBounds();
            // The longer side gets the length: a 400 × 300 canvas is scaled by width, a 300 × 400
            // one by height. A square goes by height.
            if (bounds.width() > bounds.height())
                document.scaleImageToWidth(double(*inputLongestEdge), code);
            else
                document.scaleImageToHeight(double(*inputLongestEdge), code);
        } else if (inputResizeType == GVResizeTypeAppEnum::resizeSize) {
            document.scaleCanvasToSize(QSizeF(double(*inputWidth), double(*inputHeight)), code);
        }
        // Without a resize type no branch above runs, yet the document still gets the undo name
        // and is saved.
        document.setUndoActionName(QStringLiteral("Resize"));
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
