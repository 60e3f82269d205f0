#pragma once

#include "document/GVDocument.h"
#include "ns/WindowController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QButtonGroup>
#include <QPointF>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

// The new-guide sheet: one horizontal (column 0) or vertical (column 1) guide at a typed whole-pixel
// position, prefilled from the start point when one was given. OK adds the guide undoably ("Add
// Guide"); with "flippedYAxisPenPosition" on a horizontal position counts from the bottom. Kept in the
// open-object list while shown. Main thread.
class GVNewCanvasGuideController : public ns::WindowController {
    Q_OBJECT
public:
    static GVNewCanvasGuideController *addNewCanvasGuideToDocument(GVDocument &document, QPointF startPoint);

    Q_INVOKABLE void radioGroupChange(QObject *sender = nullptr);
    Q_INVOKABLE void okAction(QObject *sender = nullptr);
    Q_INVOKABLE void cancelAction(QObject *sender = nullptr);

    qint64 guidePosition() const { return guidePosition_; }
    void setGuidePosition(qint64 position);
    QPointF startPoint() const { return startPoint_; }
    bool finished() const { return finished_; }
    // 0 horizontal, 1 vertical.
    int selectedColumn() const;
    void selectColumn(int column);

    QButtonGroup *radioGroup() const { return radioGroup_; }
    KLPaletteNumberTextField *locationField() const { return locationField_; }
    QPushButton *okButton() const { return okButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;

private:
    GVNewCanvasGuideController(GVDocument &document, QPointF startPoint);

    std::weak_ptr<GVDocument> document_;
    QPointF startPoint_;
    qint64 guidePosition_ = 0;
    bool finished_ = false;

    QPointer<QButtonGroup> radioGroup_;
    QPointer<KLPaletteNumberTextField> locationField_;
    QPointer<QPushButton> okButton_, cancelButton_;
};
