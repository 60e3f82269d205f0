/*
 * Supplies theme colours and makes tinted copies of icons, both following a replaceable provider.
 * An icon's alpha serves as a mask that is filled with one colour, and the result is cached by
 * image, scale, light or dark mode and a tag for its state. Installing a provider empties that
 * cache, while toolbar images and folder icons sit in tables of their own that it leaves alone.
 * These statics have no lock, so calls must not overlap across threads.
 */
#include "foundation/GVTheme.h"

#include "ci/CIColor.h"
#include "ci/CIFilter.h"
#include "foundation/GVNamedResources.h"

#include <QDir>

#include <QHash>
#include <QPainter>
#include <cmath>

namespace {

// Never holds null: it starts with a default provider and installing null puts in a fresh default,
// so the accessors dereference it without a check.
std::shared_ptr<GVThemeProvider> &installed() {
    static std::shared_ptr<GVThemeProvider> provider = std::make_shared<GVThemeProvider>();
    return provider;
}

QHash<QString, QImage> &templateCache() {
    static QHash<QString, QImage> cache;
    return cache;
}

QColor unselectedGrey() {
    const float g = KLIsDarkMode() ? 0.75f : 0.22f;
    return QColor::fromRgbF(g, g, g, 1);
}

} // namespace

void GVInstallThemeProvider(std::shared_ptr<GVThemeProvider> provider) {
    installed() = provider ? std::move(provider) : std::make_shared<GVThemeProvider>();
    // Cached images carry colours of the previous provider, and their keys do not show which.
    templateCache().clear();
}

// The reference may dangle once another provider is installed, so fetch it anew instead of keeping
// it.
const GVThemeProvider &GVCurrentThemeProvider() {
    return *installed();
}

bool KLIsDarkMode() {
    return installed()->isDarkMode();
}

QColor GVControlAccentColor() {
    return installed()->controlAccentColor();
}

QColor GVCanvasBackgroundColor() {
    return KLIsDarkMode() ? QColor::fromRgbF(0.075f, 0.075f, 0.075f)
                          : QColor::fromRgbF(0.975f, 0.975f, 0.975f);
}

QColor GVControlUnsaturatedAccentColor() {
    return KLIsDarkMode() ? QColor::fromRgbF(0.38f, 0.35f, 0.36f, 1) : QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1);
}

QColor GVToolPaletteWidgetBackgroundColor() {
    return installed()->toolPaletteWidgetBackgroundColor();
}

namespace {

// Named images are cached under their name, since each load is a new image object.
QImage tinted(const QColor &color, const QImage &image, const QString &identity, const QString &tag,
              double scale) {
    if (image.isNull()) return {};
    // Fractional scales are rounded to a whole number of at least 1: 1.5 gives 2, 1.25 gives 1 and
    // 0 gives 1.
    const int wholeScale = std::max(1, int(std::lround(scale)));
    // The colour is not part of the key, so within one mode a tag has to stand for one colour;
    // otherwise an image tinted earlier in another colour comes back.
    const QString key = QStringLiteral("%1-%2-%3-%4")
                            .arg(identity)
                            .arg(wholeScale)
                            .arg(KLIsDarkMode() ? "dark" : "light")
                            .arg(tag);
    auto &cache = templateCache();
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    // Sizing starts from points, not pixels: a 40-pixel icon with ratio 2 is 20 points wide, and
    // at scale 3 becomes 60 pixels.
    const QSizeF points = image.deviceIndependentSize();
    QImage result(
        QSize(int(std::ceil(points.width() * wholeScale)), int(std::ceil(points.height() * wholeScale))),
        QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is changed, cached and returned.
        QPainter p(&result);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(result.rect(), image);
        // SourceIn keeps the icon's alpha and replaces its colours, so only the shape of the
        // source matters.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(result.rect(), color);
    }
    // Set after painting, because the painter would otherwise scale its coordinates by the ratio
    // and the pixel rectangles above would no longer fit.
    result.setDevicePixelRatio(wholeScale);
    cache.insert(key, result);
    return result;
}

QImage namedTinted(const QColor &color, const QString &name, const QString &tag, double scale) {
    // The prefix keeps a name made of digits from matching the numeric cache key of an unnamed
    // image. The named image is fetched even when its tinted copy is cached.
    const QString identity = QStringLiteral("name:") + name;
    return tinted(color, GVImageNamed(name).toImage(), identity, tag, scale);
}

} // namespace

QImage GVTemplatedImageWithColorName(const QColor &color, const QImage &image, const QString &tag,
                                     double scale) {
    // Copies that share their pixels share this key, while modifying an image gives it a new one,
    // so a changed icon is tinted afresh.
    return tinted(color, image, QString::number(image.cacheKey()), tag, scale);
}

// These wrappers pair each state tag with one colour per mode, as the cache key requires.
QImage GVSelectedTemplateImageWithBaseImage(const QImage &image, double scale) {
    return GVTemplatedImageWithColorName(Qt::white, image, QStringLiteral("selected"), scale);
}

QImage GVSelectedTemplateImageWithName(const QString &name, double scale) {
    return namedTinted(Qt::white, name, QStringLiteral("selected"), scale);
}

QImage GVUnSelectedTemplateImageWithBaseImage(const QImage &image, double scale) {
    return GVTemplatedImageWithColorName(unselectedGrey(), image, QStringLiteral("unselected"), scale);
}

QImage GVUnSelectedTemplateImageWithName(const QString &name, double scale) {
    return namedTinted(unselectedGrey(), name, QStringLiteral("unselected"), scale);
}

QImage GVDisabledTemplateImageWithBaseImage(const QImage &image, double scale) {
    return GVTemplatedImageWithColorName(QColor::fromRgbF(0.6f, 0.6f, 0.6f), image,
                                         QStringLiteral("disabled"), scale);
}

QImage GVAccentedTemplateImageWithBaseImage(const QImage &image, double scale) {
    return GVTemplatedImageWithColorName(GVControlAccentColor(), image, QStringLiteral("accented"), scale);
}

QImage GVDisabledTemplateImageWithName(const QString &name, double scale) {
    return namedTinted(QColor::fromRgbF(0.6f, 0.6f, 0.6f), name, QStringLiteral("disabled"), scale);
}

QImage GVAccentedTemplateImageWithName(const QString &name, double scale) {
    return namedTinted(GVControlAccentColor(), name, QStringLiteral("accented"), scale);
}

QImage GVToolbarImageWithName(const QString &name) {
    // Registered once under its own name, like a named image: the grey is that of the first call.
    static QHash<QString, QImage> registered;
    const QString key = name + QStringLiteral("-GVToolbarImageWithName");
    if (const auto it = registered.constFind(key); it != registered.constEnd()) return *it;
    const QImage source = GVImageNamed(name).toImage();
    // A name that gives no image is not registered, so a later call tries again.
    if (source.isNull()) return {};
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter p(&result);
        p.drawImage(0, 0, source);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(result.rect(), unselectedGrey());
    }
    result.setDevicePixelRatio(source.devicePixelRatio());
    registered.insert(key, result);
    return result;
}

QIcon GVCustomImageNamedInFolder(const QString &name, const QString &folder) {
    static QHash<QString, QIcon> registered;
    const QString key = QDir(folder).filePath(name);
    if (const auto it = registered.constFind(key); it != registered.constEnd()) return *it;
    QIcon icon;
    int representations = 0;
    int scale = 1;
    for (const char *suffix : {".png", "@2x.png", "@3x.png", "@4x.png"}) {
        QPixmap pixmap;
        if (pixmap.load(key + QLatin1String(suffix), "PNG")) {
            pixmap.setDevicePixelRatio(scale);
            icon.addPixmap(pixmap);
            ++representations;
        }
        // Counts missing files too, so the ratio stays tied to the suffix: with only the @3x file
        // present, its pixmap still gets ratio 3.
        ++scale;
    }
    // An icon with no readable file is not remembered, so files added later can still be found.
    if (representations == 0) return {};
    registered.insert(key, icon);
    return icon;
}

// The mode is a parameter, so the colours can be set for a mode other than the current one. In
// both modes inputColor1 is the darker of the pair.
void GVAssignCanvasCheckerboardColorsToFitlerDM(const std::shared_ptr<ci::CIFilter> &filter, bool dark) {
    if (!filter) return;
    const ci::CIColor color1 =
        dark ? ci::CIColor(0.149020, 0.149020, 0.149020, 1.0) : ci::CIColor(0.9, 0.9, 0.9, 1.0);
    const ci::CIColor color0 = dark ? ci::CIColor(0.20, 0.20, 0.20, 1.0) : ci::CIColor(1, 1, 1, 1);
    filter->setValue(QVariant::fromValue(color1), QStringLiteral("inputColor1"));
    filter->setValue(QVariant::fromValue(color0), QStringLiteral("inputColor0"));
}

void GVAssignCanvasCheckerboardColorsToFitler(const std::shared_ptr<ci::CIFilter> &filter) {
    GVAssignCanvasCheckerboardColorsToFitlerDM(filter, KLIsDarkMode());
}
