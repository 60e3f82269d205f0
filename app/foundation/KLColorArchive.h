#pragma once

#include "cg/Color.h"

#include <QByteArray>

// The colour archive: one colour as a small keyed archive of flat values ("v" version 1, "m" the
// colour model 0 grey or 1 RGB, "r" "g" "b" "a" or "w" "a", and "icc" the profile of the colour's
// space when asked). Graphics, text, gradients, swatches and tool colours keep it as a data value in
// their own property lists and defaults. Stateless; any thread.

// The archive of the colour. Grey and RGB colours are written as they are; a colour of any other
// model is converted into sRGB first. A colour without a space archives with no components (it reads
// back as transparent black grey).
QByteArray klArchiveColorDataShouldIncludeColorSpace(const cg::Color &color, bool includeColorSpace);
// The same with the colour space included.
QByteArray klArchiveColorDataWithColorProfile(const cg::Color &color);
// The colour of an archive; an invalid colour when it is unreadable (logged as
// "gvColorFromArchivedData error: '…'") or has no version. With a target space, RGB numbers are kept
// and re-tagged with it, grey ones converted into it from generic grey; without one, the archived
// profile when there is one, else sRGB or generic grey gamma 2.2.
cg::Color klColorFromArchivedData(const QByteArray &data, const cg::ColorSpaceRef &colorSpace);

// The names most callers use.
QByteArray gvArchiveDataShouldIncludeColorSpace(const cg::Color &color, bool includeColorSpace);
cg::Color gvColorFromArchivedData(const QByteArray &data, const cg::ColorSpaceRef &colorSpace);

// True when the data is a colour archive (a keyed archive whose top level holds "v").
bool KLIsColorArchive(const QByteArray &data);
