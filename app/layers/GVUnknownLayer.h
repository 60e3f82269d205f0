#pragma once

#include "layers/GVLayer.h"

// Stands for a stored layer row whose type the program does not know, so that opening and saving a
// file keeps that row's type and data unchanged while its place, name and shared attributes follow
// the user's changes. It has no pixels and draws nothing.
class GVUnknownLayer : public GVLayer {
public:
    QString className() const override { return QStringLiteral("GVUnknownLayer"); }
    // The shared attributes when dirty, then only the row's parent and name.
    void writeToDatabase(KLDatabase &database) override;
};
