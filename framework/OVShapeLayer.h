#pragma once

#include "OVLayer.h"

// A legacy shape layer: its dictionary is kept whole, and its "GraphicsList" (topmost graphic first)
// is made into graphics again at every draw. The caller flips the context so that the graphics'
// top-down coordinates land right.
class OVShapeLayer : public OVLayer {
public:
    void loadPropertyListRepresentation(const QVariantMap &dictionary) override;
    void drawInContext(cg::Context &context) override;

    const QVariantMap &properties() const { return properties_; }

private:
    QVariantMap properties_;
};
