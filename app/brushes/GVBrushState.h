#pragma once

#include "cg/Color.h"
#include "cg/Image.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

class KLPSBrush;
class GVBrushState;
using GVBrushStatePtr = std::shared_ptr<GVBrushState>;

// One brush: its size, shape and softness, opacity, spacing and jitter, the pressure and speed
// options, the blend mode, an optional brush image, and the previews shown for it. Sizes are in
// pixels; softness, opacity, spacing, jitter and thresholds in percent.
//
// The brush builds the mask that every stroke stamps (an 8-bit premultiplied white image whose alpha
// is the coverage, its lower-left pixel at the origin), cached until a setting that shapes it
// changes. Its fields are Qt properties with change signals so that palettes bind key paths such as
// "paintBrush.brushSize"; every setter that changes a value also posts
// "GVBrushAttributeDidChangeNotification" (main thread only, not while haltUpdates is on).
// Brushes are held by std::shared_ptr and used on the main thread.
class GVBrushState : public QObject {
    Q_OBJECT
    Q_PROPERTY(double brushSize READ brushSize WRITE setBrushSize NOTIFY brushChanged)
    Q_PROPERTY(double brushSquish READ brushSquish WRITE setBrushSquish NOTIFY brushChanged)
    Q_PROPERTY(double brushRotateDeg READ brushRotateDeg WRITE setBrushRotateDeg NOTIFY brushChanged)
    Q_PROPERTY(double softness READ softness WRITE setSoftness NOTIFY brushChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY brushChanged)
    Q_PROPERTY(double layerBlendOpacity READ layerBlendOpacity WRITE setLayerBlendOpacity NOTIFY brushChanged)
    Q_PROPERTY(double jitter READ jitter WRITE setJitter NOTIFY brushChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY brushChanged)
    Q_PROPERTY(double velocityThinStrength READ velocityThinStrength WRITE setVelocityThinStrength NOTIFY
                   brushChanged)
    Q_PROPERTY(double brushPressureLowerThreshold READ brushPressureLowerThreshold WRITE
                   setBrushPressureLowerThreshold NOTIFY brushChanged)
    Q_PROPERTY(bool pressureCausesOpacity READ pressureCausesOpacity WRITE setPressureCausesOpacity NOTIFY
                   brushChanged)
    Q_PROPERTY(
        bool pressureCausesWidth READ pressureCausesWidth WRITE setPressureCausesWidth NOTIFY brushChanged)
    Q_PROPERTY(
        bool velocityCausesWidth READ velocityCausesWidth WRITE setVelocityCausesWidth NOTIFY brushChanged)
    Q_PROPERTY(bool rotateBrush READ rotateBrush WRITE setRotateBrush NOTIFY brushChanged)
    Q_PROPERTY(bool accumulativeDabs READ accumulativeDabs WRITE setAccumulativeDabs NOTIFY brushChanged)
    Q_PROPERTY(int compositeMode READ compositeMode WRITE setCompositeMode NOTIFY brushChanged)
    Q_PROPERTY(bool hasOriginalBrushKVCHack READ hasOriginalBrushKVCHack NOTIFY brushChanged)
    Q_PROPERTY(QString brushName READ brushName WRITE setBrushName NOTIFY brushChanged)

public:
    static const QString AttributeDidChangeNotification; // "GVBrushAttributeDidChangeNotification"

    GVBrushState();
    ~GVBrushState() override;

    // A new brush with the default values (size 40, softness 25, opacity 100, spacing 10, ...).
    static GVBrushStatePtr brush();
    // A new brush loaded from the dictionary form (no notification).
    static GVBrushStatePtr brushWithDictionary(const QVariantMap &dictionary);
    // The brush of a preset file; none when the file is not a readable property-list dictionary.
    static GVBrushStatePtr brushWithPath(const QString &path, QString *reason = nullptr);
    // A brush from a brush-set import: the sampled tip (painting where the tip is light) as its image
    // unless it is computed, the name ("Unknown Photoshop Brush" without one), the category
    // "Imported", and the sizes and shape converted.
    static GVBrushStatePtr brushWithPSBrush(const KLPSBrush &imported);
    // The pencil's brush from the pencil preferences; it never notifies.
    static GVBrushStatePtr pencilBrush();
    // Through the dictionary form without previews: single-precision fields pass through single
    // precision; the tool tag and the images are shared.
    GVBrushStatePtr copy() const;

    // ---- the dictionary and file form (GVBrushState+Dictionary.cpp) ----
    void loadDictionaryRep(const QVariantMap &dictionary);
    QVariantMap dictionaryRep() const { return dictionaryRepShouldIncludePreviews(true); }
    QVariantMap dictionaryRepShouldIncludePreviews(bool includePreviews) const;
    // Writes the dictionary as an XML property list, replacing the file atomically.
    bool writeToPath(const QString &path, QString *reason = nullptr) const;
    // Largest preset file read (bigger files are refused before parsing).
    static constexpr qint64 kMaximumFileSize = 64ll * 1024 * 1024;

    // ---- the mask ----
    // The cached mask (built when missing); none only when it cannot be made.
    cg::ImageRef brushMask();
    void clearCaches();

    void postChangeNotif();

    // ---- the wide preview: the sample stroke painted with this brush (GVBrushState+Preview.cpp) ----
    // A new 200 s × 32 s image of the preview stroke, 8-bit RGBA in sRGB, transparent around it.
    cg::ImageRef newWidePreviewWithScale(double scale);
    // The cached one, made again when there is none or the scale differs by more than 1e-6.
    cg::ImageRef retinaWidePreviewForScale(double scale);
    // Drops the cached preview (unless haltUpdates is on).
    void updateWidePreview();

    // ---- fields ----
    double brushSize() const { return brushSize_; }
    void setBrushSize(double size);
    double brushSquish() const { return brushSquish_; }
    void setBrushSquish(double squish);
    double brushRotateDeg() const { return brushRotateDeg_; }
    void setBrushRotateDeg(double degrees);
    double softness() const { return softness_; }
    void setSoftness(double softness);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    double layerBlendOpacity() const { return layerBlendOpacity_; }
    void setLayerBlendOpacity(double opacity);
    double jitter() const { return jitter_; }
    void setJitter(double jitter);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    double velocityThinStrength() const { return velocityThinStrength_; }
    void setVelocityThinStrength(double strength);
    double brushPressureLowerThreshold() const { return brushPressureLowerThreshold_; }
    void setBrushPressureLowerThreshold(double threshold);
    bool pressureCausesOpacity() const { return pressureCausesOpacity_; }
    void setPressureCausesOpacity(bool on);
    bool pressureCausesWidth() const { return pressureCausesWidth_; }
    void setPressureCausesWidth(bool on);
    bool velocityCausesWidth() const { return velocityCausesWidth_; }
    void setVelocityCausesWidth(bool on);
    bool smoothLines() const { return smoothLines_; }
    void setSmoothLines(bool on);
    bool rotateBrush() const { return rotateBrush_; }
    void setRotateBrush(bool on);
    bool colorize() const { return colorize_; }
    void setColorize(bool on);
    int compositeMode() const { return compositeMode_; }
    void setCompositeMode(int mode);
    cg::ImageRef originalBrushImage() const { return originalBrushImage_; }
    void setOriginalBrushImage(const cg::ImageRef &image);
    bool hasOriginalBrushKVCHack() const { return originalBrushImage_ != nullptr; }
    cg::ImageRef preview() const { return preview_; }
    void setPreview(const cg::ImageRef &image) { preview_ = image; }

    // Plain fields (no notification).
    bool accumulativeDabs() const { return accumulativeDabs_; }
    void setAccumulativeDabs(bool on);
    bool coalesceEvents() const { return coalesceEvents_; }
    void setCoalesceEvents(bool on) { coalesceEvents_ = on; }
    bool haltUpdates() const { return haltUpdates_; }
    void setHaltUpdates(bool on) { haltUpdates_ = on; }
    bool isPencil() const { return isPencil_; }
    void setIsPencil(bool on) { isPencil_ = on, clearCaches(); }
    bool isRoundPencil() const { return isRoundPencil_; }
    void setIsRoundPencil(bool on) { isRoundPencil_ = on; }
    bool isEraser() const { return isEraser_; }
    void setIsEraser(bool on) { isEraser_ = on; }
    bool aaPencil() const { return aaPencil_; }
    void setAaPencil(bool on) { aaPencil_ = on, clearCaches(); }
    QString brushName() const { return brushName_; }
    void setBrushName(const QString &name);
    QString brushCategory() const { return brushCategory_; }
    void setBrushCategory(const QString &category) { brushCategory_ = category; }
    QString settingsPath() const { return settingsPath_; }
    void setSettingsPath(const QString &path) { settingsPath_ = path; }
    qint64 brushToolTag() const { return brushToolTag_; }
    void setBrushToolTag(qint64 tag) { brushToolTag_ = tag, clearCaches(); }
    QVariantMap dictionaryLoadedFrom() const { return dictionaryLoadedFrom_; }

signals:
    void brushChanged();

private:
    cg::ImageRef updateMask();
    // Clears caches (when asked), notifies; the common tail of the setters.
    void changed(bool clearMask);

    bool pressureCausesOpacity_ = false;
    bool pressureCausesWidth_ = false;
    bool velocityCausesWidth_ = false;
    bool coalesceEvents_ = false;
    bool colorize_ = true;
    bool smoothLines_ = true;
    bool rotateBrush_ = false;
    bool accumulativeDabs_ = true;
    bool haltUpdates_ = false;
    bool isPencil_ = false;
    bool isRoundPencil_ = false;
    bool isEraser_ = false;
    bool aaPencil_ = false;
    int compositeMode_ = 0;
    double brushSize_ = 40;
    double brushSquish_ = 0;
    double brushRotateDeg_ = 0;
    double softness_ = 25;
    double opacity_ = 100;
    double layerBlendOpacity_ = 100;
    double jitter_ = 0;
    double spacing_ = 10;
    double brushPressureLowerThreshold_ = 100;
    double velocityThinStrength_ = 70;
    cg::ImageRef originalBrushImage_;
    cg::ImageRef preview_;
    QString brushName_ = QStringLiteral("Basic");
    QString brushCategory_;
    QString settingsPath_;
    qint64 brushToolTag_ = 0;
    QVariantMap dictionaryLoadedFrom_;
    cg::ImageRef brushMaskCache_;
    cg::ImageRef retinaWidePreview_;
    double lastRetinaWidePreviewScale_ = 0;
};
