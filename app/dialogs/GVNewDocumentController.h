#pragma once

#include "ns/Error.h"
#include "ns/PopUpButton.h"
#include "ns/WindowController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>
#include <functional>
#include <memory>

class GVDocument;
class GVSheetWindow;

// The New Image window: width and height in pixels, inches or centimetres, a resolution per inch or
// per centimetre, the colour depth and the background; built-in presets (pixel sizes, the screens,
// paper and phone sizes) and the user's own presets in "New Image Presets.plist" of the application's
// data folder; the size of an image on the clipboard proposed. Confirming makes the document and shows
// it. A free-standing window that floats above the document windows while the application is active;
// kept in the open-object list until it closes. Main thread.
class GVNewDocumentController : public ns::WindowController {
    Q_OBJECT
public:
    static GVNewDocumentController *openNewDocumentWindow();
    // The open New Image windows' controllers.
    static QList<GVNewDocumentController *> openControllers();
    // What the application delegate's New Image command does: the open window comes to the front and
    // proposes its values again, else a new window opens.
    static GVNewDocumentController *showNewDocumentController();
    // Closes every open New Image window.
    static void closeAll();

    // The maker of the new document (tests replace it); an empty function restores the shared
    // document controller's.
    using DocumentMaker = std::function<std::shared_ptr<GVDocument>(const QString &type, ns::Error *error)>;
    static void setDocumentMakerForTesting(DocumentMaker maker);

    void loadPreviousDefaults();
    // Puts the keyboard focus in the width field with its text selected (done whenever the window
    // opens or comes to the front).
    void focusFirstField();
    void loadPresets();
    void newPresetChosen(ns::MenuItem *item);
    Q_INVOKABLE void savePresetAction(QObject *sender = nullptr);
    void confirmPresetSheet();
    void closePresetSheet();
    bool hasPresetWithName(const QString &name, bool *isSystemPreset = nullptr) const;
    QString userPrestsLocation() const;
    QVariantList userPresets();
    void removePresetWithName(const QString &name);
    void savePresetWithName(const QString &name);
    void sizeUnitsDidChangeAction();
    void changeDPIUnitAction();
    void swapWidthAndHeightAction();
    void getNewDocumentWidth(qint64 *width, qint64 *height) const;
    // Makes the image; the made document, or none when the window stays open.
    std::shared_ptr<GVDocument> makeNewDocument();
    void makeNewDocumentFromClipboard();
    void closeDown();
    void showBitDepthHelp();
    void updateFormatters();
    void updateMPField();
    void updateImageOnPasteboard();
    void fsdebug();

    double width() const { return width_; }
    void setWidth(double width);
    double height() const { return height_; }
    void setHeight(double height);
    double resolution() const { return resolution_; }
    void setResolution(double resolution);
    bool hasImageOnPasteboard() const { return hasImageOnPasteboard_; }
    QString documentName() const { return documentName_; }
    void setDocumentName(const QString &name) { documentName_ = name; }
    int currentUnitTag() const { return currentUnitTag_; }
    int currentResolutionUnitTag() const { return currentResolutionUnitTag_; }

    ns::PopUpButton *presetButton() const { return presetButton_; }
    QWidget *presetSheet() const;
    QLineEdit *presetNameField() const { return presetNameField_; }
    QLabel *mpField() const { return mpField_; }
    ns::PopUpButton *unitPopup() const { return unitPopup_; }
    KLPaletteNumberTextField *widthField() const { return widthField_; }
    KLPaletteNumberTextField *heightField() const { return heightField_; }
    KLPaletteNumberTextField *resolutionField() const { return resolutionField_; }
    ns::PopUpButton *imageDepthPopup() const { return imageDepthPopup_; }
    ns::PopUpButton *resolutionUnitPopup() const { return resolutionUnitPopup_; }
    ns::PopUpButton *backgroundPopup() const { return backgroundPopup_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    QPushButton *clipboardButton() const { return clipboardButton_; }
    QPushButton *createButton() const { return createButton_; }
    QPushButton *debugButton() const { return debugButton_; }

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GVNewDocumentController() = default;
    ~GVNewDocumentController() override;
    void addPresetFromDictionary(const QVariantMap &record);
    void addPresetWithName(const QString &name, double resolution, double width, double height, int unit,
                           bool isSystem, int background);
    void widthFieldEdited();
    void writeUserPresets(QVariantList presets);
    void syncFields();
    double pixelsPerInch() const;

    double width_ = 0, height_ = 0, resolution_ = 72;
    bool hasImageOnPasteboard_ = false;
    QString documentName_;
    int currentUnitTag_ = 0;
    int currentResolutionUnitTag_ = 0;
    bool closed_ = false;
    bool depthBound_ = false;

    QPointer<ns::PopUpButton> presetButton_, unitPopup_, imageDepthPopup_, resolutionUnitPopup_,
        backgroundPopup_;
    QPointer<GVSheetWindow> presetSheet_;
    QPointer<QLineEdit> presetNameField_;
    QPointer<QLabel> mpField_;
    QPointer<KLPaletteNumberTextField> widthField_, heightField_, resolutionField_;
    QPointer<QPushButton> cancelButton_, clipboardButton_, createButton_, debugButton_;
};
