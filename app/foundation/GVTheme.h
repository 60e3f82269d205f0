#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <memory>

namespace ci {
class CIFilter;
}

// The appearance questions the controls ask. The answers come from one installed theme: the
// application's themes install theirs at launch; until then (and in tests) plain defaults answer: the
// light appearance, a blue accent and a light grey palette background. Template images are tinted
// here, whatever theme is installed. Main thread.
class GVThemeProvider {
public:
    virtual ~GVThemeProvider() = default;
    // Whether the application's effective appearance is the dark one.
    virtual bool isDarkMode() const { return false; }
    // The current theme's control accent colour.
    virtual QColor controlAccentColor() const { return QColor::fromRgbF(0.0f, 0.478f, 1.0f); }
    // The current theme's colour behind palette widgets, for the current appearance.
    virtual QColor toolPaletteWidgetBackgroundColor() const {
        return isDarkMode() ? QColor::fromRgbF(0.2f, 0.2f, 0.2f) : QColor::fromRgbF(0.93f, 0.93f, 0.93f);
    }
};

// Installs the theme (null restores the defaults). The template-image cache is emptied.
void GVInstallThemeProvider(std::shared_ptr<GVThemeProvider> provider);
const GVThemeProvider &GVCurrentThemeProvider();

bool KLIsDarkMode();
QColor GVControlAccentColor();
// The accent of selected controls in an inactive window: RGB (0.38, 0.35, 0.36) in dark appearance,
// white 0.8 in light appearance.
QColor GVControlUnsaturatedAccentColor();
QColor GVToolPaletteWidgetBackgroundColor();
// The colour of the canvas surround: RGB 0.075 grey in dark appearance, white 0.975 otherwise.
QColor GVCanvasBackgroundColor();

// Template images (shapes drawn in their alpha) tinted in a colour, rendered at the backing scale
// (the result's device pixel ratio; its size in points is the base image's). Cached under the base
// image's identity, the whole-number scale, the appearance and the tag, so repeated calls in one
// appearance answer the same image. Named images come from GVImageNamed.
QImage GVTemplatedImageWithColorName(const QColor &color, const QImage &image, const QString &tag,
                                     double scale);
QImage GVSelectedTemplateImageWithName(const QString &name, double scale);
QImage GVSelectedTemplateImageWithBaseImage(const QImage &image, double scale);
// Tinted grey: 0.75 in dark appearance, 0.22 in light appearance.
QImage GVUnSelectedTemplateImageWithName(const QString &name, double scale);
QImage GVUnSelectedTemplateImageWithBaseImage(const QImage &image, double scale);
// Tinted white 0.6.
QImage GVDisabledTemplateImageWithBaseImage(const QImage &image, double scale);
QImage GVAccentedTemplateImageWithBaseImage(const QImage &image, double scale);

// The named image (GVImageNamed) tinted white 0.6, and in the control accent colour.
QImage GVDisabledTemplateImageWithName(const QString &name, double scale);
QImage GVAccentedTemplateImageWithName(const QString &name, double scale);
// The named image with the unselected grey laid over its shape (source-atop), made once per name and
// kept: every call with the name answers the same image.
QImage GVToolbarImageWithName(const QString &name);
// The image "name" of a folder with its sizes: name.png, name@2x.png, name@3x.png and name@4x.png,
// each one that reads becoming a representation of one icon. Made once per folder and name and kept;
// a null icon when none reads.
QIcon GVCustomImageNamedInFolder(const QString &name, const QString &folder);

// The canvas checkerboard's two colours on a checkerboard generator: "inputColor1" and "inputColor0"
// are (0.149, 0.149, 0.149) and (0.2, 0.2, 0.2) in the dark appearance, (0.9, 0.9, 0.9) and white in
// the light one. The second form takes the appearance from KLIsDarkMode.
void GVAssignCanvasCheckerboardColorsToFitlerDM(const std::shared_ptr<ci::CIFilter> &filter, bool dark);
void GVAssignCanvasCheckerboardColorsToFitler(const std::shared_ptr<ci::CIFilter> &filter);

// Posted (no object) after the interface colours were re-applied.
inline const QString GVColorUIDidChangeNotification = QStringLiteral("GVColorUIDidChangeNotification");
