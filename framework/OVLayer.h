#pragma once

#include "cg/Context.h"
#include "ns/KeyedArchive.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// A layer of the legacy native form: loaded once from its dictionary in the file's "LayersList",
// then drawn any number of times.
class OVLayer {
public:
    virtual ~OVLayer() = default;

    // Reads "visible", "compositingMode", "opacity" and "layerName"; values of another kind than
    // expected count as missing (false, 0, empty).
    virtual void loadPropertyListRepresentation(const QVariantMap &dictionary);
    // Draws into the context, whose graphics state the caller has saved. The base draws nothing.
    virtual void drawInContext(cg::Context &context);

    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    const QString &layerName() const { return layerName_; }
    void setLayerName(const QString &name) { layerName_ = name; }
    float opacity() const { return opacity_; }
    void setOpacity(float opacity) { opacity_ = opacity; }
    // A blend-mode number of the drawing contexts; 0 and below mean normal.
    int compositingMode() const { return compositingMode_; }
    void setCompositingMode(int mode) { compositingMode_ = mode; }

protected:
    // The layer's blend mode and opacity set on the context; answers whether a transparency layer
    // was begun (to be ended after drawing). With the flag the blend mode is set again inside the
    // transparency layer (shape layers, whose graphics blend among themselves).
    bool beginCompositing(cg::Context &context, bool blendModeInsideLayer) const;

private:
    bool visible_ = false;
    QString layerName_;
    float opacity_ = 0;
    int compositingMode_ = 0;
};

// Typed reading of the legacy dictionaries: a value of another kind counts as missing.
namespace OVPropertyList {
// A text value.
std::optional<QString> string(const QVariantMap &dictionary, const QString &key);
// A number (integer, real or boolean).
std::optional<double> number(const QVariantMap &dictionary, const QString &key);
// A number, or a text read as a number.
std::optional<double> numberOrNumericString(const QVariantMap &dictionary, const QString &key);
// The boolean value of a boolean, a number (not 0) or a text ("YES", "true", "1", …: its first
// non-blank character after an optional sign is Y, y, T, t or a digit 1 to 9).
std::optional<bool> boolean(const QVariantMap &dictionary, const QString &key);
// True only for the exact text "YES".
bool isYES(const QVariantMap &dictionary, const QString &key);
// Data.
std::optional<QByteArray> data(const QVariantMap &dictionary, const QString &key);
// The root object of an archived value (the old typed stream or a keyed archive), read by the
// restricted readers under the limits; nothing for anything else.
QVariant unarchived(const QByteArray &data, const ns::ArchiveReadLimits &limits);
// A blend mode of the drawing contexts by its number, when the number names one.
std::optional<cg::BlendMode> blendMode(int number);
} // namespace OVPropertyList
