#pragma once

#include <QImageIOHandler>
#include <QImageIOPlugin>

// Qt's image readers open native files through this plug-in: once it is on the plug-in path
// (imageformats/), QImage and QImageReader read the format "orvia" like any other image.
class OVImageIOPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "orvia.json")
public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};

// Reads one native file from a device: its canvas rendered at 1:1, with the resolution as the
// image's dots per metre.
class OVImageIOHandler : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;

    static bool canRead(QIODevice *device);

private:
    bool load() const;
    mutable bool loaded_ = false;
    mutable std::shared_ptr<class OVImageRep> rep_;
};
