#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class GVDocument;
namespace ns {
class Error;
}

// Helpers the program offers its native plug-ins. Virtual, so that a plug-in calls them through the
// object the manager hands out (GVPluginManager::sharedPluginUtilities) and needs no symbol of the
// program. Main thread.
class GVPluginUtilities {
public:
    static GVPluginUtilities &sharedPluginUtilities();
    virtual ~GVPluginUtilities() = default;

    // Writes the PNG data to the path through the PNG optimiser, keeping its colour profile; true only
    // when the optimiser ran and wrote a non-empty file there.
    virtual bool crushPNGData(const QByteArray &png, const QString &path);

    // For readers and writers of file types. The document's contents become the picture: the canvas
    // takes its size and its one layer, "Background", its pixels. False for an empty picture.
    virtual bool setDocumentImage(GVDocument &document, const QImage &image);
    // The document's visible layers flattened at the canvas size (empty when it cannot be made).
    virtual QImage documentImage(GVDocument &document);
    // Fills the error (when given) with the reason, for people.
    virtual void setError(ns::Error *error, const QString &reason);
};
