#pragma once

#include "ns/NotificationCenter.h"
#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteController.h"

#include <QPointer>
#include <QRectF>
#include <QVariantList>
#include <memory>
#include <vector>

class GVCanvas;
class GVCropAccessory;
class GVCropPaletteView;

// The crop tool's option palette: it mirrors the crop accessory of the current document's canvas in
// typed values (X, Y, width, height, rotation, resolution; Y measured from the top while
// "flippedYAxisPenPosition" is on), locks the aspect or the dimensions, applies the crop, and offers
// crop presets: built-in ratios (tags 1–11), the last crop (tag −2) and the user's presets kept in
// "Crop Presets.plist" in the application's data folder. It acts only on a crop accessory. Main
// thread.
class GVCropPaletteViewController : public GVPaletteViewController {
    Q_OBJECT
public:
    explicit GVCropPaletteViewController(QObject *parent = nullptr);
    ~GVCropPaletteViewController() override;

    GVCropPaletteView *cropView() const;
    std::shared_ptr<GVCropAccessory> cropAccessory() const;
    GVCanvas *currentGVCanvas() const;

    void cropBoundsDidChange();
    void updateCropInfo();
    // A typed value of the field with the tag (1 X, 2 Y, 3 width, 4 height).
    void cropValueChangeAction(int tag, qint64 value);
    void changeRotation(double degrees);
    void cropDPIFieldDidChange(qint64 dpi);
    void keepAspectRatioAction(bool on);
    void lockPixelDimensions();
    bool inPixelLock() const { return inPixelLock_; }
    // 0 "Crop Image", 1 "Crop Layer", 2 "Make Selection".
    void setCroppingButtonStatus(int status);
    // A built-in preset by its tag, or a user preset (its dictionary); Alt on a user preset asks to
    // delete it instead.
    void cropPresetWithTag(int tag);
    void applyUserPreset(const QVariantMap &preset);
    void deleteUserPresetNamed(const QString &name);
    // Saves the current rectangle as a user preset; false (with an alert) for an empty or duplicate
    // name or a failed write.
    bool savePreset(const QString &name, bool keepAspectRatio, bool rememberOrigin, bool resizeImage);

    // ---- The presets file ----
    static QString cropPresetsPath();
    // The user presets; none when the file is missing or does not read.
    static QVariantList cropPresets();
    // Writes the list atomically, creating the folder first; a file that exists but does not read is
    // moved aside as "Crop Presets (damaged).plist" before it is replaced. False (logged, beep) when
    // the write fails.
    static bool saveCropPresets(const QVariantList &presets);
    void loadCropPresets();
    static void tellEveryoneToReloadCropPresets();

    void frontWindowChanged() override { cropBoundsDidChange(); }
    void willLoadInPalette() override { cropBoundsDidChange(); }
    void jettison() override;

protected:
    void loadView() override;

private:
    void applyClicked();
    void presetChosen(int index);
    QRectF canvasBounds() const;

    bool inPixelLock_ = false;
    QRectF pixelLockFrame_;
    bool updating_ = false;
    std::vector<ns::ScopedObserver> observers_;
};

void GVRegisterCropPaletteClass();
