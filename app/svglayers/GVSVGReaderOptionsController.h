#pragma once

#include "ns/Error.h"
#include "ns/NotificationCenter.h"
#include "svg/GVSVGDocument.h"

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class GVColorWell;
class GVDocument;
class KLMeasurementFormatter;
class KLPaletteNumberTextField;
class QCheckBox;
class QLabel;
class QPushButton;

inline const QString GVSVGReaderOptionsControllerErrorDomain = QStringLiteral("GVSVGReaderOptionsController");
enum class GVSVGReaderOptionsError : int {
    BadArguments = 1, // off the main thread, a scale that is not finite and positive, a resolution ≤ 0.5
    ReadFailed = 2,   // reading the SVG data threw
    BuildFailed = 3,  // building the layers or configuring the new document threw
};

// The SVG import window: it shows the pixel size the import will have, lets the user change width and
// height (locked to the file's ratio) and resolution, optionally adds a matte (a bottom layer of one
// colour), and imports the file as vectors on one shape layer or rasterises it into a bitmap. The
// window is a dialog built in code, independent of any document window; one per file, kept alive in
// the open-object list until it closes. The size fields' values are pixels, shown in the unit of the
// front document (else pixels) at the window's resolution, and follow a change of unit. The matte choice is
// kept in the defaults "svgLastMatteEnabled" and "svgLastMatteColor" (the colour archive). Main thread only.
class GVSVGReaderOptionsController : public QObject {
    Q_OBJECT
public:
    // Parses the data and shows the window; false when the data is no SVG, with the reader's error for
    // a caller that takes it, else after the alert "The SVG file could not be read." with it.
    static bool showSVGOptionsWithData(const QByteArray &data, const QString &path, ns::Error *error);
    // The imported document at the scale and resolution with an optional matte (an invalid colour for
    // none), not yet shown; null with an error of this class's domain or the reader's.
    static std::shared_ptr<GVDocument> makeDocumentFromSVGData(const QByteArray &data, const QString &path,
                                                               double scale, double resolution,
                                                               const QColor &background, ns::Error *error);

    // A controller for a parsed tree; `makeWindow` builds the dialog (the class method needs none).
    GVSVGReaderOptionsController(GVSVGDocumentRef tree, QByteArray data, QString path, bool makeWindow);
    ~GVSVGReaderOptionsController() override;

    QDialog *window() const { return window_; }
    KLPaletteNumberTextField *widthField() const { return widthField_; }
    KLPaletteNumberTextField *heightField() const { return heightField_; }
    KLPaletteNumberTextField *resolutionField() const { return resolutionField_; }
    QLabel *pixelCountField() const { return pixelCountField_; }
    QCheckBox *matteCheckbox() const { return matteCheckbox_; }
    GVColorWell *matteColorWell() const { return matteColorWell_; }
    QPushButton *importButton() const { return importButton_; }
    QPushButton *rasterizeButton() const { return rasterizeButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    double currentResolution() const { return currentResolution_; }
    const GVSVGDocumentRef &SVGDoc() const { return tree_; }

    // The buttons' and fields' actions.
    Q_INVOKABLE void okAction(QObject *sender = nullptr);
    Q_INVOKABLE void rasterizeAction(QObject *sender = nullptr);
    Q_INVOKABLE void cancelOperation(QObject *sender = nullptr);
    Q_INVOKABLE void matteCheckboxAction(QObject *sender = nullptr);
    Q_INVOKABLE void sizeFieldChanged(QObject *sender);
    Q_INVOKABLE void resolutionFieldChanged(QObject *sender = nullptr);
    // The ruler unit changed: the fields show the current unit (the window's resolution stays).
    void measurementsDidChange();
    // The unit and resolution of the size fields.
    const std::shared_ptr<KLMeasurementFormatter> &measurementFormatter() const {
        return measurementFormatter_;
    }

    // The width field over the file's width when it is the larger side, else the height's; 1 for a
    // file without size.
    double requestedScale() const;
    // The vector import from the window: true once the document shows. A failure shows the alert "The
    // SVG file could not be read." with the error and keeps the window open.
    bool makeDocumentFromSVGData();
    void makeRasterizedDocumentFromSVGData();
    std::shared_ptr<GVDocument> makeDocumentWithBackgroundColor(const QColor &background, ns::Error *error);
    // Resolution, layer names (the file's base name, then "Name 1", "Name 2" …), matte, proposed save
    // folder and name; clears the undo history.
    void configureImportedDocument(GVDocument &document, const QColor &background);
    // A bitmap layer of the canvas size filled with the colour, named "Background", at the bottom.
    static void addBackgroundColor(const QColor &color, GVDocument &document);
    // "W × H px, N pixels" with the locale's grouping separator.
    void updateMPField();
    // Closes the window, stores the matte choice and leaves the open-object list.
    void closeDown();

    // The matte colour the window would use (invalid when the box is off).
    QColor chosenMatteColor() const;

private:
    void buildWindow();
    void setFieldValue(KLPaletteNumberTextField *field, double value);

    GVSVGDocumentRef tree_;
    QByteArray data_;
    QString path_;
    double currentResolution_ = 72;
    QPointer<QDialog> window_;
    KLPaletteNumberTextField *widthField_ = nullptr;
    KLPaletteNumberTextField *heightField_ = nullptr;
    KLPaletteNumberTextField *resolutionField_ = nullptr;
    QLabel *pixelCountField_ = nullptr;
    QCheckBox *matteCheckbox_ = nullptr;
    GVColorWell *matteColorWell_ = nullptr;
    QPushButton *importButton_ = nullptr;
    QPushButton *rasterizeButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    bool closed_ = false;
    std::shared_ptr<KLMeasurementFormatter> measurementFormatter_;
    std::vector<ns::ScopedObserver> observers_;
};
