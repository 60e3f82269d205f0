#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

enum class GVResizeTypeAppEnum { resizeSize, resizePercentage, resizeLongestEdge };
enum class GVResizeAlgorithmAppEnum { lanczos, nearestNeighbor, simpleAffine, bicubic, superResolution };

// "Resize Image": every image to a width and height, by a percentage, or with its longer side at a
// length, resampled by the algorithm; the undo step is "Resize" and each image is saved in place.
class GVResizeImage {
public:
    static inline const QString title = QStringLiteral("Resize Image");
    static inline const QString intentClassName = QStringLiteral("GVResizeImageIntent");
    static const GVAppEnum<GVResizeTypeAppEnum, 3> &resizeTypes();
    static const GVAppEnum<GVResizeAlgorithmAppEnum, 5> &resizeAlgorithms();
    // The document's resampling code of an algorithm: 2 Lanczos (also for none), 3 nearest neighbour,
    // 1 simple affine, 4 bicubic, 5 super resolution.
    static int algorithmCode(std::optional<GVResizeAlgorithmAppEnum> algorithm);

    QStringList inputImages;
    std::optional<GVResizeTypeAppEnum> inputResizeType = GVResizeTypeAppEnum::resizeSize;
    std::optional<qint64> inputWidth = 1080;
    std::optional<qint64> inputHeight = 1080;
    std::optional<qint64> inputPercentage = 100;
    std::optional<qint64> inputLongestEdge = 1080;
    std::optional<GVResizeAlgorithmAppEnum> inputResizeAlgorithm = GVResizeAlgorithmAppEnum::lanczos;

    // Only the selected type's values are checked, before any file is opened: a percentage below
    // 0.0001 %, a longest edge or a side below 1 fail with their message.
    GVIntentResult perform();
};
