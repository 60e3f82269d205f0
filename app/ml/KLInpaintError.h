#pragma once

#include "ns/Error.h"

#include <QString>
#include <optional>

// The error domain of the repair fill and its codes.
inline const QString KLInpaintErrorDomain = QStringLiteral("KLInpaintErrorDomain");
enum KLInpaintErrorCode : long long {
    KLInpaintErrorSizeMismatch = 1,   // mask and picture differ in size
    KLInpaintErrorNoSources = 2,      // a level without usable source patches
    KLInpaintErrorTooLarge = 3,       // the working area exceeds the largest side
    KLInpaintErrorResources = 4,      // memory or the result image could not be had
    KLInpaintErrorInvalidOptions = 5, // the options do not validate
};

// An error of the domain with the message as its description and, when given, the underlying
// error's description under the underlying-error key.
ns::Error KLInpaintError(long long code, const QString &message,
                         const std::optional<ns::Error> &underlying = std::nullopt);
