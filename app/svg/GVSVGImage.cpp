/*
 * Loads the picture that an href names, either from a payload embedded in the href or from a local
 * file. A data: href is decoded in memory, while any other href must first pass through
 * fileInsideFolder, whose empty result ends in a log line and null.
 */
#include "svg/GVSVGImage.h"

#include "io/ImageSource.h"
#include "ns/Log.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

namespace {

cg::ImageRef decodeImage(const QByteArray &bytes) {
    const auto source = io::ImageSource::createWithData(bytes);
    return source ? source->createImageAtIndex(0) : nullptr;
}

// The local file that a relative href names inside the folder of `base`, or an empty string.
QString fileInsideFolder(const QString &href, const QUrl &base) {
    if (!base.isLocalFile()) return {};
    QString relative = href;
    const QUrl url(href, QUrl::StrictMode);
    // A valid URL is percent-decoded, so 'my%20pic.png' names 'my pic.png'; text that does not
    // parse as a URL is used as it stands.
    if (url.isValid()) {
        if (!url.scheme().isEmpty() || !url.host().isEmpty()) return {};
        relative = url.path(QUrl::FullyDecoded);
    }
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(u'/') ||
        relative.startsWith(u'\\'))
        return {};
    const QString folder = QFileInfo(base.toLocalFile()).absolutePath();
    const QString candidate = QDir::cleanPath(folder + u'/' + relative);
    // Canonical paths have symbolic links and '..' resolved and are empty for a missing file, so
    // real locations are compared.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = QFileInfo(candidate).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty()) return {};
    // The added slash keeps a file in /a/svg2 from matching the folder /a/svg.
    if (!canonicalFile.startsWith(canonicalFolder + u'/')) return {};
    return canonicalFile;
}

} // namespace

cg::ImageRef GVSVGImage::imageRelativeToURL(const QUrl &base) const {
    if (href.startsWith(QStringLiteral("data:"))) {
        const qsizetype comma = href.indexOf(u',');
        if (comma < 0) return nullptr;
        // Characters outside the Base64 alphabet are skipped.
        const QByteArray payload = QByteArray::fromBase64(href.mid(comma + 1).toLatin1());
        return decodeImage(payload);
    }
    const QString path = fileInsideFolder(href, base);
    if (path.isEmpty()) {
        ns::log(
            QStringLiteral("SVG image reference '%1' is not loaded: only data: payloads and files inside the "
                           "SVG file's folder are read")
                .arg(href.left(200)));
        return nullptr;
    }
    const auto source = io::ImageSource::createWithPath(path);
    return source ? source->createImageAtIndex(0) : nullptr;
}
