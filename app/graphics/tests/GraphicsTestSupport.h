#pragma once

#include "graphics/GVGraphic.h"
#include "graphics/GVShapeProcessor.h"
#include "layers/tests/LayerTestSupport.h"
#include "ns/UndoManager.h"

#include <QCoreApplication>
#include <memory>
#include <vector>

// A layer that records what its graphics ask of it.
class RecordingGraphicLayer : public GVGraphicLayer {
public:
    void invalidateGraphic(const GVGraphic &) override { ++invalidations; }
    void invalidateGraphicSurface(const GVGraphic &) override { ++surfaceInvalidations; }
    bool graphicsShouldSuppressChangeNotifications() const override { return suppress; }
    double canvasZoom() const override { return zoom; }
    // Point and t are stored by the same call, so equal indexes in the two lists belong to the
    // same handle.
    void drawHandleAtPoint(cg::Context &, QPointF point, bool, double t, double, int) override {
        handles.push_back(point);
        handleT.push_back(t);
    }
    void setDirty(bool flag) override { dirty = flag; }
    bool isGraphicSelected(const GVGraphic &) const override { return selected; }
    void updateShapeSelectionBounds(bool immediately) override {
        selectionBoundsUpdates.push_back(immediately);
    }
    bool selected = false;
    std::vector<bool> selectionBoundsUpdates;
    int invalidations = 0, surfaceInvalidations = 0;
    bool suppress = false, dirty = false;
    double zoom = 1.0;
    std::vector<QPointF> handles;
    std::vector<double> handleT;
};

// The graphic classes registered once for the whole binary, as the program does at start-up.
inline void registerGraphicClassesOnce() {
    // A static local is initialised on the first call only, so later calls register nothing again.
    static const bool done = [] {
        GVRegisterGraphicClasses();
        GVRegisterShapeProcessors();
        return true;
    }();
    (void)done;
}

// A graphic of type T attached to a fresh document (and optionally a recording layer).
template <class T> struct AttachedGraphic {
    std::shared_ptr<FakeDocument> document = FakeDocument::make();
    std::shared_ptr<T> graphic = std::make_shared<T>();
    RecordingGraphicLayer layer;
    AttachedGraphic() {
        graphic->setDocument(document);
        graphic->setLayer(&layer);
        // Lets events already queued by attaching run now, so they do not arrive in the middle of
        // a test.
        QCoreApplication::processEvents();
    }
    ~AttachedGraphic() {
        // Members are destroyed in reverse order, so the layer goes before the graphic. Detaching
        // first keeps the graphic from holding a pointer to a destroyed layer.
        graphic->setLayer(nullptr);
        document->close();
    }
    ns::UndoManager &undo() { return *document->undoManager(); }
};

// Compares position and size separately, so the right and bottom edges may differ by up to twice
// the tolerance.
inline bool sameRect(const QRectF &a, const QRectF &b, double tolerance = 1e-9) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}
