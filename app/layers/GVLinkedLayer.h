#pragma once

#include "layers/GVLayer.h"

#include <QUrl>
#include <mutex>

// A layer that shows the picture of a file outside the document. Double-clicking it opens the file
// in the application the desktop assigns to it. The picture is made when the layer is made (or when
// updateLayerImage is called); the layer does not follow later changes of the file by itself.
class GVLinkedLayer : public GVLayer {
public:
    GVLinkedLayer();
    ~GVLinkedLayer() override;

    // A layer for the file, or none when the file's type cannot be read.
    static std::shared_ptr<GVLinkedLayer>
    linkedLayerWithFileURL(const QUrl &url, const std::shared_ptr<GVDocumentInterface> &document);

    QString className() const override { return QStringLiteral("GVLinkedLayer"); }
    int layerType() const override { return LinkedLayerType; }

    QUrl fileRefURL() const;
    void setFileRefURL(const QUrl &url);
    // The file's picture at the canvas size (aspect kept); none when it could not be made.
    cg::ImageRef layerImage() const;

    // Renders the file's picture again; announces a change when one came back.
    void updateLayerImage();
    // The hook for following changes of the file; it does nothing.
    void watchFile() {}
    // Opens the file with its default application; answers whether it opened.
    bool openInEditor();
    // A double click opens the file: on the canvas, and by click count.
    void mouseDown(const ns::Event &event, GVLayerCanvasServices &services) override;
    void mouseDown(int clickCount);

    std::shared_ptr<const ci::CIImage> CIImage() override;
    // Made from the picture at the preference "layerTableRowHeight" on each side (1 × 1 without one).
    cg::ImageRef thumbnail() override;
    // The shared attributes; then the row's parent and name. A layer added while the document was
    // open has no row yet: it gets one holding its picture as PNG, so that the picture survives
    // saving and reopening (as a bitmap layer), with the file's URL as the attribute
    // "orvia.linkedFileURL".
    void writeToDatabase(KLDatabase &database) override;

private:
    mutable std::mutex mutex_;
    QUrl fileRefURL_;
    cg::ImageRef layerImage_;
};
