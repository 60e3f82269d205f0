#pragma once

#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class GVLayer;
class GVDocumentInterface;

// The layer kinds that folders above this one supply, by the type identifier of their stored rows. The
// layer-tree reader asks this table for a row whose type is neither a group nor a bitmap; a type that
// nobody registered is read as the stand-in that keeps its row unchanged.
using GVLayerFactory =
    std::function<std::shared_ptr<GVLayer>(QSizeF canvasSize, const std::shared_ptr<GVDocumentInterface> &)>;

// The shape layers' row type, under which their folder registers its factory.
inline const QString GVShapeLayerRowType = QStringLiteral("com.kestrelloom.orvia.shapelayer");

// Installs (or, with an empty factory, removes) the maker of the type's layers. Called by the
// program's registration at start, before documents open.
void GVRegisterLayerFactory(const QString &uti, GVLayerFactory factory);
// The maker registered for the type; empty when none.
GVLayerFactory GVLayerFactoryForType(const QString &uti);
