#pragma once

#include "ns/AttributedString.h"
#include "ns/KeyedArchive.h"

#include <optional>

namespace ns {

// The attributed string a restricted keyed-archive read gave (ArchivedAttributedString) as our text:
// fonts by PostScript name (through the font lists' substitution), colours, paragraph styles (their
// alignment, line heights, spacing and indents), kern, baseline offset and underline; other values are
// carried unchanged. Nothing when the run table does not cover the characters exactly or names a
// dictionary that is not there.
std::optional<AttributedString> attributedStringFromArchive(const ArchivedAttributedString &archived);

} // namespace ns
