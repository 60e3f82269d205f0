#pragma once

// The print settings a document keeps (saved with it) and the print operation made from them.

#include "ns/Error.h"

#include <QByteArray>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

// Paper, margins, centring and the scaling factor, in points. The imageable area is what the
// printer can reach: the paper less the margins, or less the printer's own unprintable edges when
// they are larger.
struct GVPrintInfo {
    QSizeF paperSize{595, 842};
    QMarginsF margins{72, 72, 72, 72};
    // The printer's unprintable edges (the paper's own edge when zero).
    QMarginsF hardwareMargins;
    bool horizontallyCentered = false;
    bool verticallyCentered = false;
    double scalingFactor = 1;
    // Further settings given by the caller ("scalingFactor" among them overrides the fit).
    QVariantMap dictionary;

    QRectF imageablePageBounds() const;
    // The values filled in where they are unusable: a positive paper size and scaling factor.
    void setUpDefaultValues();

    QVariantMap propertyList() const;
    static GVPrintInfo fromPropertyList(const QVariantMap &list);
    bool operator==(const GVPrintInfo &other) const;
};

// Prints the document's PDF picture: one page, the image of imageSize points placed at the print
// information's scaling factor, centred on the imageable area.
class GVPrintOperation {
public:
    GVPrintOperation(GVPrintInfo info, QByteArray pdf, QSizeF imageSize);
    ~GVPrintOperation();

    const GVPrintInfo &printInfo() const { return info_; }
    QSizeF imageSize() const { return imageSize_; }
    const QByteArray &pdfData() const { return pdf_; }
    // Whether the PDF could be read and has a page.
    bool isValid() const;

    // The rectangle the image takes on the page (points, from the paper's top left).
    QRectF imageRectOnPage() const;
    // Draws the page onto a painter whose device maps the paper with `pointsToDevice` device units per
    // point.
    void drawPage(QPainter &painter, double pointsToDevice) const;
    // Prints onto the printer (its page set to the print information's paper, no margins).
    bool printOnPrinter(QPrinter &printer, ns::Error *error = nullptr) const;
    // Shows the print dialog (with the page setup) on the window and prints on OK.
    bool runModal(QWidget *parent);

private:
    struct Pdf;
    GVPrintInfo info_;
    QByteArray pdf_;
    QSizeF imageSize_;
    std::unique_ptr<Pdf> document_;
};
