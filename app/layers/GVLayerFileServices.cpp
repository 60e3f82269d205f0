/*
 * Holds the replaceable functions that encode and write layer images, and supplies two helpers for
 * saving data and naming files. Installed services are kept as given, and each request for them
 * fills the empty slots with defaults. The default encoder and writer go through an image
 * destination, log a failure and report it by their return value.
 */
#include "layers/GVLayerFileServices.h"

#include "foundation/GVLog.h"
#include "io/ImageDestination.h"

#include <QSaveFile>

namespace {

GVLayerFileServices &installed() {
    static GVLayerFileServices services;
    return services;
}

// Fills a second static object, so the installed one keeps its empty slots and a default is never
// mistaken for a given function. The returned reference is to that one object, and a newly
// installed service shows in it only after the next call.
GVLayerFileServices &withDefaults() {
    static GVLayerFileServices services;
    const GVLayerFileServices &given = installed();
    services.encodeImage =
        given.encodeImage
            ? given.encodeImage
            : [](const cg::ImageRef &image, const QString &type, const QVariantMap &properties) {
                  QByteArray data;
                  ns::Error error;
                  auto destination = io::ImageDestination::createWithData(&data, type, 1, &error);
                  if (destination) {
                      destination->addImage(image, properties);
                      if (destination->finalize(&error)) return data;
                  }
                  GVLog(
                      QStringLiteral("Could not encode the image as %1: %2").arg(type, error.description()));
                  return QByteArray();
              };
    services.writeImage =
        given.writeImage ? given.writeImage
                         : [](const cg::ImageRef &image, const QString &path, const QString &type,
                              const QVariantMap &properties) {
                               ns::Error error;
                               auto destination = io::ImageDestination::createWithPath(path, type, 1, &error);
                               if (destination) {
                                   destination->addImage(image, properties);
                                   if (destination->finalize(&error)) return true;
                               }
                               GVLog(QStringLiteral("Could not write %1: %2").arg(path, error.description()));
                               return false;
                           };
    // The fallback writes nothing: it logs and answers false, so native files need an installed
    // writer.
    services.writeNativeFile =
        given.writeNativeFile
            ? given.writeNativeFile
            : [](const cg::ImageRef &, const QString &path, GVDocumentInterface *) {
                  GVLog(QStringLiteral("Could not write %1: no native file writer").arg(path));
                  return false;
              };
    return services;
}

} // namespace

void GVInstallLayerFileServices(GVLayerFileServices services) {
    installed() = std::move(services);
}

const GVLayerFileServices &GVInstalledLayerFileServices() {
    return withDefaults();
}

bool GVWriteDataAtomically(const QByteArray &data, const QString &path, ns::Error *error) {
    QSaveFile file(path);
    // The checks run in order, so a failed open or short write never reaches commit. Until commit
    // succeeds QSaveFile works on a temporary file, which leaves an existing file at the path as
    // it was.
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit()) return true;
    return ns::fail(error, ns::Error(QStringLiteral("NSCocoaErrorDomain"), 512,
                                     QStringLiteral("Could not write %1: %2").arg(path, file.errorString()),
                                     {{ns::Error::FilePathKey, path}}));
}

// Separators are replaced before leading dots are stripped, so "../a/b" becomes "..-a-b" and then
// "-a-b".
QString GVSafeFileName(const QString &name) {
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('-'));
    safe.replace(QLatin1Char('\\'), QLatin1Char('-'));
    safe.replace(QChar(0), QLatin1Char('-'));
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    // Trimming serves only the test: "..." and a name of spaces become "_", while " a " keeps its
    // spaces.
    if (safe.trimmed().isEmpty()) safe = QStringLiteral("_");
    return safe;
}
