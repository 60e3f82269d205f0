#pragma once

#include "cg/BitmapContext.h"
#include "cg/Image.h"
#include "ci/CIContext.h"
#include "ci/CIImage.h"

#include <QString>
#include <functional>

// Developer aids: show an intermediate image as a document, and time a stretch of code.

// Writes the image as TIFF to a new private file (created exclusively, mode 0600) in the temporary
// folder, named after `name` ("<pid>-<counter>" without one, the counter then going up by one),
// and hands the file to the opener. Answers the path written, empty when nothing was written.
QString GVViewCGImage(const cg::ImageRef &image, const QString &name = {});
// GVViewCGImage of a snapshot of the context, without a name.
QString GVViewCGContext(const cg::BitmapContextRef &context);
// Renders the image's extent with the context (the shared one when null) and shows it. A null image
// logs "GVViewCIImage: img is nil." and shows nothing.
QString GVViewCIImage(const ci::CIImagePtr &image, const ci::CIContextPtr &context = nullptr,
                      const QString &name = {});

// What opens a written debug image; the application installs one that opens it as a document.
// Without one the path is logged.
void GVSetDebugImageOpener(std::function<void(const QString &path)> opener);

// Records the current time (seconds since the reference date 2001-01-01 UTC) as the start and
// returns it.
double GVTimeStart();
// Logs "<label> <elapsed> <fps>fps" for the time since GVTimeStart (since the reference date when
// there was none) and returns the elapsed seconds.
double GVTimeEnd(const QString &label);
