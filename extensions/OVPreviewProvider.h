#pragma once

#include "ns/Error.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <functional>

// A preview: the type of its data, the size it is shown at, and the task that makes the data when
// the data is wanted (run once). `errorText` holds the text of an error picture.
struct OVPreviewReply {
    QString contentType;
    QSizeF contentSize;
    std::function<QByteArray()> dataCreationBlock;
    QString errorText;
};

// Previews of native files (the program orvia-preview): the stored composite at the canvas size, or,
// when the file cannot be opened, a picture of the reason.
class OVPreviewProvider {
public:
    // Calls the handler exactly once, before returning, always with a reply.
    using CompletionHandler = std::function<void(const OVPreviewReply &reply, const ns::Error &error)>;
    void providePreviewForFileRequest(const QUrl &fileURL, const CompletionHandler &handler);

    // The error picture: the text drawn from the top left corner of a transparent 1000 by 500
    // picture in black 12-point type, wrapped at its right edge; encoded as TIFF.
    static QSizeF errorPictureSize() { return QSizeF(1000, 500); }
    static QByteArray errorPictureData(const QString &text);
};
