#pragma once

#include "ci/CIRAWFilter.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/TextField.h"
#include "ns/WindowController.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <memory>

class GVDocument;

// The camera RAW import window: the file developed through the RAW filter with a live preview, an
// exposure control (and the file's baseline exposure), the output size (kept to the file's aspect
// ratio), the bit depth, and Open and Cancel. Open makes a new untitled document of the developed
// image at the target size and closes the window; with Ctrl held the window stays for a further
// import. The controls of what the decoder cannot do are shown disabled. The open-object list keeps
// the controller alive while the window is open. Main thread only.
class GVRawImportController : public ns::WindowController {
    Q_OBJECT
public:
    // Opens the window for the file; when the decoder cannot read it, an alert says so and no window
    // opens (none is returned).
    static GVRawImportController *showRawImportControllerForFileAtURL(const QString &path);
    ~GVRawImportController() override;

    Q_INVOKABLE void ok(QObject *sender = nullptr);
    Q_INVOKABLE void cancel(QObject *sender = nullptr);
    Q_INVOKABLE void sizeDidChange(QObject *sender = nullptr);
    Q_INVOKABLE void resetFilterKey(QObject *sender = nullptr);
    // Makes the document as the open button does, the window staying open when `keepWindow`; none when
    // the image could not be made.
    std::shared_ptr<GVDocument> openDocument(bool keepWindow);
    void updateImage();
    void loadBitDepth();
    void closeDown();

    ci::CIRAWFilter *rawFilter() const { return filter_.get(); }
    QSize targetSize() const { return targetSize_; }
    bool isClosed() const { return closed_; }
    QImage previewImage() const { return preview_; }

    QLabel *previewView() const { return previewView_; }
    QLabel *cameraLabel() const { return cameraLabel_; }
    ns::Slider *exposureSlider() const { return exposureSlider_; }
    ns::TextField *exposureField() const { return exposureField_; }
    ns::TextField *widthField() const { return widthField_; }
    ns::TextField *heightField() const { return heightField_; }
    ns::PopUpButton *depthPopUp() const { return depthPopUp_; }
    // The rows of what the decoder does not do, by their labels ("Detail", "Local Tone Map", "Moiré
    // Reduction", "Lens Correction").
    QList<QWidget *> unsupportedControls() const { return unsupported_; }
    QPushButton *openButton() const { return openButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;

private:
    explicit GVRawImportController(std::shared_ptr<ci::CIRAWFilter> filter);
    void setExposure(double ev, QObject *from);

    std::shared_ptr<ci::CIRAWFilter> filter_;
    QSize targetSize_;
    QImage preview_;
    bool closed_ = false;
    bool refreshing_ = false;

    QPointer<QLabel> previewView_, cameraLabel_, baselineLabel_;
    QPointer<ns::Slider> exposureSlider_;
    QPointer<ns::TextField> exposureField_, widthField_, heightField_;
    QPointer<ns::PopUpButton> depthPopUp_;
    QList<QWidget *> unsupported_;
    QPointer<QPushButton> openButton_, cancelButton_;
};
