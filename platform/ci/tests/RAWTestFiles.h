#pragma once

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <tiffio.h>
#include <vector>

// Writes a small DNG the way a camera would: one 16-bit colour-filter mosaic (2 × 2 RGGB) with a
// 14-bit white level (or another), an XYZ-to-camera matrix that makes the camera's space linear sRGB, the
// as-shot neutral and a baseline exposure. `scene(x, y)` gives the linear sRGB value (0..1 of white) of each
// channel at the pixel; the camera sees it through the as-shot neutral's channel gains.
struct RAWTestFile {
    int width = 64, height = 48;
    float asShotNeutral[3] = {0.5f, 1.0f, 0.8f};
    float baselineExposure = 0;
    // The white level of the samples: 16383 for a 14-bit sensor, 255 for an 8-bit one.
    uint16_t whiteLevel = 16383;
    const char *make = "Kestrel", *model = "Test Camera";
    std::function<std::array<double, 3>(int x, int y)> scene = [](int, int) {
        return std::array<double, 3>{0.2, 0.2, 0.2};
    };

    bool write(const QString &path) const {
        TIFF *tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
        if (!tiff) return false;
        const uint16_t white = whiteLevel;
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 32803);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
        TIFFSetField(tiff, TIFFTAG_MAKE, make);
        TIFFSetField(tiff, TIFFTAG_MODEL, model);
        const uint16_t dimensions[2] = {2, 2};
        TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, dimensions);
        const uint8_t pattern[4] = {0, 1, 1, 2};
        TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, pattern);
        const uint8_t version[4] = {1, 4, 0, 0};
        TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Kestrel Test Camera");
        const float xyzToCamera[9] = {3.2404542f, -1.5371385f, -0.4985314f, -0.9692660f, 1.8760108f,
                                      0.0415560f, 0.0556434f,  -0.2040259f, 1.0572252f};
        TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, xyzToCamera);
        TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
        TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, asShotNeutral);
        TIFFSetField(tiff, TIFFTAG_BASELINEEXPOSURE, double(baselineExposure));
        const uint32_t levels[1] = {white};
        TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 1, levels);
        std::vector<uint16_t> row(static_cast<size_t>(width));
        bool ok = true;
        for (int y = 0; y < height && ok; ++y) {
            for (int x = 0; x < width; ++x) {
                const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
                const double value = scene(x, y)[size_t(channel)] * asShotNeutral[channel];
                row[size_t(x)] = uint16_t(std::lround(std::clamp(value, 0.0, 1.0) * white));
            }
            ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
        }
        TIFFClose(tiff);
        return ok;
    }
};
