#pragma once

#include "ns/Error.h"

namespace io {

// The error domain of the image decoders and encoders.
extern const QString ErrorDomain;

enum ErrorCode {
    ErrorUnknownType = 1, // the data is of no type a decoder reads, or no encoder writes the type
    ErrorCorruptData = 2, // the data is truncated or malformed
    ErrorTooLarge = 3,    // the image is larger than the decoder limits
    ErrorUnsupported = 4, // a valid file using a feature the decoder does not read
    ErrorEncodingFailed = 5,
    ErrorWriteFailed = 6,
    ErrorBadArgument = 7, // an index out of range, a null image
};

// Fills *error (when given) with an error of the domain and returns false.
bool fail(ns::Error *error, ErrorCode code, const QString &description);

} // namespace io
