#pragma once

#include "ci/CIImage.h"

#include <QImage>
#include <QRectF>
#include <QUrl>
#include <QVariantMap>

// Core Image images to window images and files.

// The rectangle rendered by a new default context, as a window image.
QImage NSImageFromRect(const ci::CIImagePtr &image, const QRectF &rect);
// NSImageFromRect of the extent.
QImage NSImage(const ci::CIImagePtr &image);
// Renders the extent with a new default context and writes it as one image of the type to the file
// URL; whether the write finished. Logs "Could not make an image destination to <url>" when no
// destination can be made for the URL and type.
bool writeToURL(const ci::CIImagePtr &image, const QUrl &url, const QString &type);
// A filter attribute dictionary's display name.
QString filterDisplayName(const QVariantMap &attributes);
