#pragma once

#include "filters/GVFilterFrame.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <memory>
#include <mutex>

// A colour look-up table loaded from a file: a ".cube", ".3dl", ".csp" or ".spi3d" text table, or a
// graded identity image (".png", ".tif", ".tiff") laid out as GVCreateHALD makes it. It maps
// unpremultiplied colour values encoded in the image's own colour space, alpha kept. Immutable once
// loaded; `apply` may run on several threads at once.
class GVLUTTable {
public:
    // The largest file read, and the largest lattice a ".cube" header may ask for.
    static constexpr qint64 kMaxFileBytes = 64ll * 1024 * 1024;
    static constexpr long kMaxCube3DSize = 256;
    static constexpr long kMaxCube1DSize = 65536;

    // The table of the file, or nullptr with `error` saying why: a path that is no regular readable
    // file, an unknown extension, a file above kMaxFileBytes, a ".cube" asking for a lattice above
    // the limits, an identity image whose pixel count is no cube, or a file the reader refuses.
    static std::shared_ptr<const GVLUTTable> tableWithPath(const QString &path, QString *error = nullptr);

    // Maps `count` unpremultiplied RGBA pixels in place (alpha untouched).
    void apply(float *rgba, long count) const;
    const QString &path() const { return path_; }

    struct Processor;
    GVLUTTable(QString path, std::shared_ptr<const Processor> processor)
        : path_(std::move(path)), processor_(std::move(processor)) {}

private:
    QString path_;
    std::shared_ptr<const Processor> processor_;
};
using GVLUTTableRef = std::shared_ptr<const GVLUTTable>;
Q_DECLARE_METATYPE(GVLUTTableRef)

// "Lookup Table (LUT)": applies the look-up-table file named by the bookmark data in
// "inputLUTDataBookmarkURL" to the layer image, faded by "inputOpacity" and laid over the unfiltered
// image with the blend mode "inputBlendFilterCode". Without a loadable table the output is the input
// image itself. The table is loaded on the first output and kept until the bookmark data changes;
// scaled copies take the source's table through setProcessingLUT instead of reading the file again.
class GVLUTFilter : public GVImageFilter {
public:
    GVLUTFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVLUTFilter> filterWithName(const QString &name = {});
    // The class attributes (display name, description, category and the inputs' attributes).
    static QVariantMap customClassAttributes();

    void setValue(const QVariant &value, const QString &key) override;
    ci::CIImagePtr outputImage() const override;

    // The loaded table as a GVLUTTableRef (loading it when needed); invalid without a table.
    QVariant generatedProcessingLut() const override;
    void setProcessingLUT(const QVariant &table) override;
    // The table itself (loading it when needed).
    GVLUTTableRef processingLUT() const;

private:
    mutable std::mutex mutex_;
    mutable GVLUTTableRef table_;
};

// Adds "GVLUTFilter" to the filter registry.
void GVRegisterLUTFilter();
