/*
 * Checks the settings of a fill in a fixed order and reports the first rule that fails.
 */
#include "ml/KLInpaintOptions.h"

#include "ml/KLInpaintError.h"

bool KLInpaintOptions::validate(ns::Error *error) const {
    QString reason;
    // An odd side has a centre pixel and matches its radius: 7 gives radius 3 and 2·3 + 1 = 7,
    // whereas 8 would give radius 4 and a patch of 9.
    if (patchSize < 3 || patchSize > 15 || patchSize % 2 == 0)
        reason = QStringLiteral("patch size must be an odd number from 3 to 15");
    else if (emIterations < 1)
        reason = QStringLiteral("EM iterations must be at least 1");
    else if (searchIterations < 1)
        reason = QStringLiteral("search iterations must be at least 1");
    else if (maskGrow < 0)
        reason = QStringLiteral("mask grow must not be negative");
    else if (minPadding < 0)
        reason = QStringLiteral("padding must not be negative");
    if (reason.isEmpty()) return true;
    return ns::fail(error, KLInpaintError(KLInpaintErrorInvalidOptions,
                                          QStringLiteral("Invalid options: %1").arg(reason)));
}
