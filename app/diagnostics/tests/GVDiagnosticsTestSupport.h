#pragma once

// What the diagnostics' tests share: the services replaced by recorders (nothing is opened, no beep
// sounds), the log captured, and image files written into a private folder.

#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "diagnostics/GVDiagnosticsServices.h"
#include "document/GVImageHelpers.h"
#include "ns/tests/LogTestSupport.h"

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

struct DiagnosticsRecorder {
    std::mutex lock;
    int beeps = 0;
    QStringList opened;
    QList<std::pair<QString, QString>> comparisons;
    GVDiagnosticsServices saved;
    QTemporaryDir folder;

    DiagnosticsRecorder() : saved(GVDiagnosticsServices::shared()) {
        auto &s = GVDiagnosticsServices::shared();
        s.beep = [this] {
            std::lock_guard g(lock);
            ++beeps;
        };
        s.openDocument = [this](const QString &path) {
            std::lock_guard g(lock);
            opened << path;
        };
        s.openComparison = [this](const QString &a, const QString &b) {
            std::lock_guard g(lock);
            comparisons.append({a, b});
        };
        s.temporaryFolder = folder.path();
    }
    ~DiagnosticsRecorder() { GVDiagnosticsServices::shared() = saved; }

    QString path(const QString &name) const { return folder.filePath(name); }
    // Writes the picture as PNG in the colour space (sRGB when none is given) and answers its path.
    QString write(const QString &name, const QImage &image, cg::ColorSpaceRef space = {}) const {
        const QString file = path(name);
        EXPECT_TRUE(GVWriteCGImageToFileWithUTI(
            cg::Image::createFromQImage(image, space ? space : cg::ColorSpace::sRGB()), file,
            QStringLiteral("public.png")))
            << name.toStdString();
        return file;
    }
};

// A width × height picture of one colour.
inline QImage solidImage(int width, int height, QColor color,
                         QImage::Format format = QImage::Format_RGBA8888) {
    QImage image(width, height, format);
    image.fill(color);
    return image;
}
