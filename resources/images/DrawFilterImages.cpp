// Draws the default images the filter stack gives new filters' image inputs, and the application
// image the other image inputs start with, at build time, so that the repository holds their recipe
// rather than binary files. Usage:
//   orvia_draw_filter_images <output folder>
// Writes Default_Mask.tif (a soft radial mask), Default_Texture.tif (a noise texture),
// Default_Colormap.tif (a hue colour map), Default_Material.tif (a shaded sphere), Default_Shading.tif
// (a shading ramp) and Orvia_512x512.png (the application image at 512 px).
#include "cg/Image.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Width and height of the TIFF images in pixels; the application image has its own fixed size of
// 512.
constexpr int Size = 256;

// Premultiplied RGBA from a function of the pixel (x to the right, y downwards, each in 0 … 1).
using Shader = std::function<void(double x, double y, double rgba[4])>;

// Calls the shader once for each pixel, converts the result to 8-bit RGBA and writes a TIFF with a
// single image. False means that the image or the destination could not be made, or that finishing
// the file failed.
bool writeTIFF(const QString &path, const Shader &shade) {
    // Rows are Size * 4 = 1024 bytes with no padding, which the pixel index below relies on.
    const cg::BitmapFormat format =
        cg::BitmapFormat::make(Size, Size, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
                               cg::ColorSpace::sRGB(), Size * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            // Alpha starts at 1, so a shader that sets only the colours gives an opaque pixel.
            double rgba[4] = {0, 0, 0, 1};
            // Samples at pixel centres: x runs from 0.5 / 256 to 255.5 / 256 and never reaches 0
            // or 1 exactly.
            shade((x + 0.5) / Size, (y + 0.5) / Size, rgba);
            // The colours are multiplied by alpha here, so a shader has to supply them
            // unmultiplied: 0.8 at alpha 0.5 is stored as 102, with alpha 128.
            const double a = std::clamp(rgba[3], 0.0, 1.0);
            uint8_t *p = &pixels[size_t(y * Size + x) * 4];
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::lround(std::clamp(rgba[c], 0.0, 1.0) * a * 255));
            p[3] = uint8_t(std::lround(a * 255));
        }
    const cg::ImageRef image = cg::Image::create(format, pixels.data());
    const io::ImageDestinationRef destination = io::ImageDestination::createWithPath(path, io::kTypeTIFF, 1);
    if (!image || !destination) return false;
    destination->addImage(image);
    return destination->finalize();
}

// A small deterministic noise: a hash of the lattice point.
double lattice(int x, int y) {
    // Unsigned arithmetic makes the overflow wrap in a defined way, also for negative coordinates.
    // The final division brings the hash into 0 … 1.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double(h ^ (h >> 16)) / 4294967295.0;
}

// Blends the values at the four corners of the lattice cell around the point, first along x and
// then along y. Halfway along a cell's top edge, the result is the mean of its two upper corners.
double smoothNoise(double x, double y) {
    // floor, unlike a plain cast, also rounds negative values down, so the fractions stay between
    // 0 and 1.
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    // The curve is flat at 0 and 1, so neighbouring cells meet without visible creases.
    auto fade = [](double t) { return t * t * (3 - 2 * t); };
    const double a = lattice(ix, iy), b = lattice(ix + 1, iy), c = lattice(ix, iy + 1),
                 d = lattice(ix + 1, iy + 1);
    const double u = fade(fx), v = fade(fy);
    return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
}

void hueToRGB(double hue, double rgba[4]) {
    // The remainder turns a hue of exactly 1 into 0, the same red; 1/3 is green.
    const QColor color = QColor::fromHsvF(std::fmod(hue, 1.0), 1.0, 1.0);
    rgba[0] = color.redF(), rgba[1] = color.greenF(), rgba[2] = color.blueF(), rgba[3] = 1;
}

// The application image: a rounded square in a blue-to-violet gradient with a white brush stroke.
QImage applicationImage() {
    QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before painting; the corners
    // outside the rounded square stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 512, 512);
    background.setColorAt(0, QColor(40, 120, 230));
    background.setColorAt(1, QColor(140, 60, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(QRectF(24, 24, 464, 464), 100, 100);
    QPainterPath stroke;
    stroke.moveTo(120, 360);
    stroke.cubicTo(180, 140, 300, 420, 392, 150);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 235), 46, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(stroke);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 80));
    // The dot sits on the end of the stroke, and its radius of 34 covers the round cap, whose
    // radius is 46 / 2 = 23.
    p.drawEllipse(QPointF(392, 150), 34, 34);
    return image;
}

} // namespace

int main(int argc, char **argv) {
    // This attribute and the platform variable take effect while the application object is being
    // built, so both must be set before it. The offscreen platform lets the build run without a
    // display.
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object exists, since that removes the Qt options it recognises
    // from argc and argv. Exit code 2 means wrong usage, 1 a failure to create or write something.
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvia_draw_filter_images <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) return 1;

    const std::pair<const char *, Shader> images[] = {
        {"Default_Mask.tif",
         [](double x, double y, double rgba[4]) {
             // r is 1 at the middle of each edge. The mask is white up to r = 0.35 and black from
             // r = 1, so the corners are black too; at r = 0.675, v and the smoothed value are
             // both 0.5.
             const double r = std::hypot(x - 0.5, y - 0.5) / 0.5;
             const double v = 1 - std::clamp((r - 0.35) / 0.65, 0.0, 1.0);
             const double soft = v * v * (3 - 2 * v);
             rgba[0] = rgba[1] = rgba[2] = soft;
         }},
        {"Default_Texture.tif",
         [](double x, double y, double rgba[4]) {
             // Four layers of noise, with 8, 16, 32 and 64 cells across the image, each half as
             // strong as the one before. The strengths add up to 0.5 + 0.25 + 0.125 + 0.0625 =
             // 0.9375, and dividing by that spreads the sum over 0 … 1.
             double v = 0, amplitude = 0.5, frequency = 8;
             for (int octave = 0; octave < 4; ++octave, amplitude /= 2, frequency *= 2)
                 v += amplitude * smoothNoise(x * frequency, y * frequency);
             rgba[0] = rgba[1] = rgba[2] = std::clamp(v / 0.9375, 0.0, 1.0);
         }},
        {"Default_Colormap.tif", [](double x, double, double rgba[4]) { hueToRGB(x, rgba); }},
        {"Default_Material.tif",
         [](double x, double y, double rgba[4]) {
             // The surface normal of a sphere of radius 0.48, with y turned to point upwards.
             // Points outside the sphere become opaque black and return early, which also keeps
             // the square root below from getting a negative number.
             const double nx = (x - 0.5) / 0.48, ny = (0.5 - y) / 0.48;
             const double r2 = nx * nx + ny * ny;
             if (r2 > 1) {
                 rgba[0] = rgba[1] = rgba[2] = 0;
                 return;
             }
             const double nz = std::sqrt(1 - r2);
             // Light from the upper left, in front.
             const double lx = -0.45, ly = 0.55, lz = 0.7;
             const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
             // The highlight uses the direction halfway between the light and a viewer looking
             // straight along z, hence the 1 added to lz; hl scales it to unit length.
             const double hz = lz + 1, hl = std::sqrt(lx * lx + ly * ly + hz * hz);
             const double specular = std::pow(std::max(0.0, (nx * lx + ny * ly + nz * hz) / hl), 40);
             // Ambient, diffuse and highlight parts. At the sphere's centre this is about 0.08 +
             // 0.56 + 0.02 = 0.66; near the highlight the sum exceeds 1 and is clamped to white.
             const double v = 0.08 + 0.8 * diffuse + 0.6 * specular;
             rgba[0] = rgba[1] = rgba[2] = std::clamp(v, 0.0, 1.0);
         }},
        {"Default_Shading.tif", [](double x, double, double rgba[4]) { rgba[0] = rgba[1] = rgba[2] = x; }},
    };
    // The first failure ends the run, and the files written before it remain.
    for (const auto &[name, shade] : images)
        if (!writeTIFF(out.filePath(QString::fromLatin1(name)), shade)) {
            std::fprintf(stderr, "could not write %s\n", name);
            return 1;
        }
    if (!applicationImage().save(out.filePath(QStringLiteral("Orvia_512x512.png")))) {
        std::fprintf(stderr, "could not write Orvia_512x512.png\n");
        return 1;
    }
    return 0;
}
