#pragma once

#include "color/GVColorWell.h"
#include "document/GVDocument.h"
#include "ns/PopUpButton.h"
#include "ns/WindowController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <memory>

// The Canvas Size sheet: a new width and height in pixels, inches or centimetres, the anchor that
// stays fixed, whether guides move with the content, and an optional colour for the new area of the
// bottom layer. On OK it passes the size in pixels, the anchor code, the guide switch and the fill
// colour to the document's setCanvasSize. Kept in the open-object list while shown; ends once.
// Main thread.
class GVCanvasSizeController : public ns::WindowController, public GVColorWellDelegate {
    Q_OBJECT
public:
    static GVCanvasSizeController *canvasSizeControllerWithDocument(GVDocument &document);

    Q_INVOKABLE void ok(QObject *sender = nullptr);
    Q_INVOKABLE void cancel(QObject *sender = nullptr);
    void anchorSelected(QToolButton *anchor);
    void unitPopupDidChange();
    void updateFillOptions();
    void fillCheckboxDidChangeAction() { updateFillOptions(); }
    bool gvColorWell(GVColorWell *well, QMouseEvent *event) override;
    // Fill tags to colours: 1 the palette's stroke colour, 2 its fill colour, 4 black, 5 50 % grey,
    // 6 white (0 and 3 show the custom colour).
    QMap<int, QColor> tagsToColorsDictionary() const;
    void loadMenuColors();
    void updateCustomColorMenu();
    void updateOriginalFields();
    void updatePixelCount();
    void updateFormatters();

    double newWidth() const { return newWidth_; }
    void setNewWidth(double width);
    double newHeight() const { return newHeight_; }
    void setNewHeight(double height);
    bool moveCanvasGuides() const { return moveCanvasGuides_; }
    void setMoveCanvasGuides(bool flag);
    QColor lastCustomColor() const { return lastCustomColor_; }
    bool finished() const { return finished_; }
    // The anchor code of the button that is on (0 the centre).
    int selectedAnchor() const;

    QLabel *originalWidthField() const { return originalWidthField_; }
    QLabel *originalHeightField() const { return originalHeightField_; }
    KLPaletteNumberTextField *newWidthField() const { return newWidthField_; }
    KLPaletteNumberTextField *newHeightField() const { return newHeightField_; }
    ns::PopUpButton *unitPopup() const { return unitPopup_; }
    QLabel *pixelsLabel() const { return pixelsLabel_; }
    QCheckBox *fillCheckbox() const { return fillCheckbox_; }
    GVColorWell *fillColorWell() const { return fillColorWell_; }
    ns::PopUpButton *fillColorOptionsPopupButton() const { return fillColorOptionsPopupButton_; }
    QCheckBox *moveGuidesCheckbox() const { return moveGuidesCheckbox_; }
    QPushButton *okButton() const { return okButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    // The anchor button of a code.
    QToolButton *anchorButton(int code) const;

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;

private:
    explicit GVCanvasSizeController(GVDocument &document);
    double pixelsPerUnit(unsigned long unit) const;
    void fieldEdited(KLPaletteNumberTextField *field, bool committed);
    void setWellColor(const QColor &color);
    static QIcon swatch(const QColor &color);

    std::weak_ptr<GVDocument> document_;
    QSizeF canvasSize_;
    double dpi_ = 72;
    double newWidth_ = 0, newHeight_ = 0;
    int oldUnitTag_ = 0;
    QColor lastCustomColor_;
    bool finished_ = false;
    bool moveCanvasGuides_ = true;
    bool settingWell_ = false;

    QPointer<QLabel> originalWidthField_, originalHeightField_, pixelsLabel_;
    QPointer<KLPaletteNumberTextField> newWidthField_, newHeightField_;
    // By anchor code 0…8.
    QPointer<QToolButton> anchors_[9];
    QPointer<ns::PopUpButton> unitPopup_, fillColorOptionsPopupButton_;
    QPointer<QCheckBox> fillCheckbox_, moveGuidesCheckbox_;
    QPointer<GVColorWell> fillColorWell_;
    QPointer<QPushButton> okButton_, cancelButton_;
};
