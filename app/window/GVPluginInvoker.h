#pragma once

#include "ci/CIImage.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class GVDocument;
class GVLayer;

// A plug-in filter as a Filter-menu item carries it: the plug-in's target and action, the user object
// the plug-in gave for the item, and whether the item is a legacy file action. The plug-in manager
// makes the invokers from the plug-in folder (it brings the calls); tests make them directly. The
// calls run on the main thread; a plug-in may throw, which the caller catches.
class GVPluginInvoker {
public:
    QString target;
    QString action;
    QVariant userObject;
    bool isFileAction = false;

    // The plug-in's work on a layer (layer mode) or on an image (image mode); each answers the new
    // image or none.
    std::function<ci::CIImagePtr(const std::shared_ptr<GVLayer> &layer, const QVariant &userObject)>
        layerCall;
    std::function<ci::CIImagePtr(const ci::CIImagePtr &image, const QVariant &userObject)> imageCall;
    // Whether the target works on layers, or on shape layers, for the user object.
    std::function<bool(const QVariant &userObject)> worksOnLayer;
    std::function<bool(const QVariant &userObject)> worksOnShapeLayers;

    ci::CIImagePtr invokeWithLayer(const std::shared_ptr<GVLayer> &layer) const;
    ci::CIImagePtr invokeWithImage(const ci::CIImagePtr &image) const;

    // The current thread's entries while a plug-in runs: "com.kestrelloom.Orvia.currentDocument"
    // (also what the application's currentDocument answers first) and
    // "com.kestrelloom.Orvia.currentLayer".
    static std::shared_ptr<GVDocument> threadCurrentDocument();
    static std::shared_ptr<GVLayer> threadCurrentLayer();

    // Sets both entries for its life and removes them on every way out, a throwing plug-in included.
    class ThreadEntries {
    public:
        ThreadEntries(const std::shared_ptr<GVDocument> &document, const std::shared_ptr<GVLayer> &layer);
        ~ThreadEntries();
        ThreadEntries(const ThreadEntries &) = delete;
        ThreadEntries &operator=(const ThreadEntries &) = delete;
    };
};
