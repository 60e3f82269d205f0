#pragma once

#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <memory>

class GVDocument;

// A ruler guide: a vertical line x = location or a horizontal line y = location, in whole canvas
// pixels. The document keeps its guides in order and saves them in their dictionary form
// {"location": integer, "isVertical": bool}; a guide holds its document weakly and registers its
// changes with the document's undo manager. Drawing and dragging guides belong to the canvas view.
// Main thread only.
class GVCanvasGuide : public std::enable_shared_from_this<GVCanvasGuide> {
public:
    static std::shared_ptr<GVCanvasGuide> guideAtLocation(qint64 location, bool isVertical);
    // From the dictionary form; a missing location reads as 0, a missing flag as horizontal.
    static std::shared_ptr<GVCanvasGuide> guideWithDictionaryRepresentation(const QVariantMap &dictionary);
    QVariantMap dictionaryRepresentation() const;
    QString description() const;

    qint64 location() const { return location_; }
    // Nothing when unchanged; otherwise registers the old location for undo, redraws the area the
    // move touches on the canvas overlay and stores the new one.
    void setLocation(qint64 location);
    bool isVertical() const { return isVertical_; }
    // Registers the old flag for undo when it differs, then stores the new one.
    void setIsVertical(bool flag);
    bool isHit() const { return isHit_; }
    void setIsHit(bool flag) { isHit_ = flag; }
    std::shared_ptr<GVDocument> document() const { return document_.lock(); }
    void setDocument(const std::shared_ptr<GVDocument> &document) { document_ = document; }

    // The location scaled with the image: floor(location × x) for a vertical guide, floor(location ×
    // y) for a horizontal one.
    void scaleXBy(double x, double y);
    // The view area a move between the two locations touches, as the document's canvas reports it;
    // empty without a canvas.
    QRectF updateRectFromLocation(qint64 from, qint64 to) const;

private:
    qint64 location_ = 0;
    bool isVertical_ = false;
    bool isHit_ = false;
    std::weak_ptr<GVDocument> document_;
};
