#pragma once

#include "ns/ColorPanel.h"
#include "ns/TextField.h"
#include "ns/WindowController.h"

#include <QByteArray>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <QString>
#include <memory>

class GVDocument;
namespace poppler {
class document;
}

// The PDF import window: shows one page of a PDF at a time with page navigation, a resolution in
// pixels per inch with the pixel size it gives, and an optional background colour. Open rasterises
// the chosen page into a new untitled image document and remembers the resolution and background
// ("lastPDFOpenResolution", "lastPDFOpenBackgroundColor", "lastPDFOpenAddBackgroundColor"); Cancel
// and Escape close the window and change nothing. The window is independent of any document window;
// the open-object list keeps the controller alive until it closes. Main thread only.
class GVPDFReaderController : public ns::WindowController, public ns::TextFieldDelegate {
    Q_OBJECT
public:
    // Opens the window for the PDF data (read from the file when a path is given; the clipboard
    // passes data and no path). Data that is not a PDF opens as an ordinary image document instead;
    // when it is no image either, an alert says so and nothing opens. Returns the window's controller,
    // or none when no window opened.
    static GVPDFReaderController *openReaderControllerWithData(const QByteArray &data, const QString &path);
    ~GVPDFReaderController() override;

    // The number in the page field.
    int currentPageNumber() const;
    // Shows the page (counted from 1); a number outside the document is logged and ignored.
    void loadPage(int pageNumber);

    Q_INVOKABLE void changePageNumber(QObject *sender = nullptr);
    Q_INVOKABLE void nextPageAction(QObject *sender = nullptr);
    Q_INVOKABLE void previousPageAction(QObject *sender = nullptr);
    Q_INVOKABLE void backgroundColorSettingChangeAction(QObject *sender = nullptr);
    Q_INVOKABLE void commitOperation(QObject *sender = nullptr);
    Q_INVOKABLE void cancelOperation(QObject *sender = nullptr);
    // Closes the window and lets the controller go.
    void closeDown();
    void updateButtons();
    void updateDimensionsLabel();

    // Makes the document as the open button does: none when the user refused a very large image or
    // the page could not be rendered (the window then stays).
    std::shared_ptr<GVDocument> commit();

    QString filePath() const { return filePath_; }
    int numberOfPDFPages() const { return numberOfPDFPages_; }
    QRectF currentPageBounds() const { return currentPageBounds_; }
    qint64 resolution() const { return resolution_; }
    void setResolution(qint64 resolution);
    bool addBackgroundColor() const { return addBackgroundColor_; }
    void setAddBackgroundColor(bool add);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor &color);
    // The pixel size the page gives at the resolution (as the size label shows it).
    QSize pixelSize() const;
    bool isClosed() const { return closed_; }

    QLabel *previewView() const { return previewView_; }
    QImage previewImage() const { return preview_; }
    QPushButton *nextPageButton() const { return nextPageButton_; }
    QPushButton *previousPageButton() const { return previousPageButton_; }
    ns::TextField *pageTextField() const { return pageTextField_; }
    ns::TextField *resolutionField() const { return resolutionField_; }
    QLabel *dpiAndPixelLabel() const { return dpiAndPixelLabel_; }
    QCheckBox *backgroundCheckbox() const { return backgroundCheckbox_; }
    ns::ColorWell *colorWell() const { return colorWell_; }
    QPushButton *openButton() const { return openButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }

    // Escape in a field cancels the window as it does elsewhere in it.
    bool control(ns::TextField *control, QLineEdit *textView, const QString &command) override;
    using ns::TextFieldDelegate::control;

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;

private:
    GVPDFReaderController(const QByteArray &data, const QString &path);
    // Parses the PDF; false when it is not one (or is locked, or has no page).
    bool parse();
    void renderPreview();

    QString filePath_;
    QByteArray pdfData_;
    std::unique_ptr<poppler::document> pdfRef_;
    int numberOfPDFPages_ = 0;
    QRectF currentPageBounds_;
    qint64 resolution_ = 72;
    bool addBackgroundColor_ = false;
    QColor backgroundColor_ = Qt::white;
    QImage preview_;
    bool closed_ = false;
    bool refreshing_ = false;

    QPointer<QLabel> previewView_;
    QPointer<QPushButton> nextPageButton_, previousPageButton_;
    QPointer<ns::TextField> pageTextField_, resolutionField_;
    QPointer<QLabel> dpiAndPixelLabel_;
    QPointer<QCheckBox> backgroundCheckbox_;
    QPointer<ns::ColorWell> colorWell_;
    QPointer<QPushButton> openButton_, cancelButton_;
};
