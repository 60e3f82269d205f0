#pragma once

#include <QByteArray>
#include <QScrollArea>
#include <QSizeF>
#include <vector>

class QLabel;

// The export window's preview of a PDF export: the document's pages one under the other, rendered at
// the view's scale factor (1 = one pixel per point), with size-to-fit, step zoom and an observable
// scale factor. A page larger than the rendering limit at that scale is rendered smaller and shown
// magnified rather than rendered at full size. Main thread.
class GVExportPDFView : public QScrollArea {
    Q_OBJECT

public:
    explicit GVExportPDFView(QWidget *parent = nullptr);

    // Shows the pages of the data (a failed or empty PDF shows nothing); the scale factor stays.
    void setPDFData(const QByteArray &data);
    int pageCount() const { return int(pageSizes_.size()); }
    // The first page's size in points; empty without pages.
    QSizeF pageSize() const;

    double scaleFactor() const { return scaleFactor_; }
    // Limited to the view's range (0.1 to 35); redraws and tells `scaleFactorChanged` when it changed.
    void setScaleFactor(double factor);
    // The factor at which the first page fits the visible area whole.
    double scaleFactorForSizeToFit() const;
    // One step in or out (a factor of √2).
    void zoomIn();
    void zoomOut();

    static constexpr double minimumScaleFactor = 0.1;
    static constexpr double maximumScaleFactor = 35;
    // The most pixels one page is rendered with.
    static constexpr double renderingPixelLimit = 16e6;

signals:
    void scaleFactorChanged(double factor);

private:
    void render();

    QByteArray data_;
    std::vector<QSizeF> pageSizes_;
    double scaleFactor_ = 1;
    QWidget *pages_ = nullptr;
};
