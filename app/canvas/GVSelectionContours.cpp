#include "canvas/GVSelectionContours.h"

#include <opencv2/imgproc.hpp>

cg::Path GVTraceMaskContours(const QImage &source, QPointF origin) {
    cg::Path path;
    if (source.isNull()) return path;
    const QImage mask = source.hasAlphaChannel() ? source.convertToFormat(QImage::Format_Alpha8)
                                                 : source.convertToFormat(QImage::Format_Grayscale8);
    const int w = mask.width(), h = mask.height();
    // Each pixel covers a 3 × 3 block of a grid twice as fine plus one: the traced boundary cells then
    // lie on even indices, which are the pixel edges, so the contours surround the pixels exactly.
    cv::Mat grid = cv::Mat::zeros(2 * h + 1, 2 * w + 1, CV_8UC1);
    for (int y = 0; y < h; ++y) {
        const uchar *row = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            if (row[x] > 127) grid(cv::Rect(2 * x, 2 * y, 3, 3)).setTo(255);
    }
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(grid, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    for (const auto &contour : contours) {
        if (contour.size() < 2) continue;
        // Reversed direction; image rows run downwards, canvas y upwards.
        for (size_t i = 0; i < contour.size(); ++i) {
            const cv::Point &p = contour[contour.size() - 1 - i];
            const QPointF point(origin.x() + p.x / 2.0, origin.y() + h - p.y / 2.0);
            if (i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        path.closePath();
    }
    return path;
}
