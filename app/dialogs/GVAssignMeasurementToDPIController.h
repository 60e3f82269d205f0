#pragma once

#include "ns/Popover.h"
#include "ns/ViewController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QLabel>
#include <QPointF>
#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <memory>
#include <optional>

class GVDocument;

// What the drawing-scale popover needs of a measuring ruler: its end points in canvas pixels.
class GVMeasuredRuler {
public:
    virtual ~GVMeasuredRuler() = default;
    virtual QPointF startPoint() const = 0;
    virtual QPointF endPoint() const = 0;
};

// The number a text starts with (leading blanks skipped, a unit after it ignored); none when the
// text does not start with a number.
std::optional<double> GVLeadingNumber(const QString &text);

// The resolution that makes a ruler of `rulerPixels` measure `typedLength` in the measurement format
// (1 inches, 2 centimetres; any other format keeps `currentDpi`). None unless the result is finite
// and positive, so a zero, negative or missing length or a zero-length ruler never gives one.
std::optional<double> GVResolutionForMeasurement(double rulerPixels, double typedLength, quint64 format,
                                                 double currentDpi);

// The drawing-scale popover's content: the user types the real length of a measuring ruler in the
// document's unit (inches or centimetres); the resolution that follows is shown and, on commit, set
// undoably as the document's resolution. Commit is refused while no finite positive resolution
// follows. Shown in a transient popover beside a rectangle of a view; closing it ends the controller.
// Main thread.
class GVAssignMeasurementToDPIController : public ns::ViewController, public ns::PopoverDelegate {
    Q_OBJECT
public:
    GVAssignMeasurementToDPIController(GVDocument &document, std::shared_ptr<GVMeasuredRuler> ruler);
    ~GVAssignMeasurementToDPIController() override;

    // Shows a new controller in a popup beside the 1 × 1 rectangle at the point of the view, or
    // beside the view's bounds when the point's x is negative, preferring the view's right edge.
    static GVAssignMeasurementToDPIController *showControllerOnView(QWidget *view, GVDocument &document,
                                                                    std::shared_ptr<GVMeasuredRuler> ruler,
                                                                    QPointF point = QPointF(-1, -1));
    // The document's unit must be inches or centimetres; otherwise the "Invalid Measurement Format"
    // alert is shown and no popover opens (null).
    static GVAssignMeasurementToDPIController *
    showControllerFromCanvas(QWidget *canvasView, GVDocument &document,
                             std::shared_ptr<GVMeasuredRuler> ruler, QPointF location);

    void updateCalculatedDPI();
    Q_INVOKABLE void nextLengthFieldDidChangeAction(QObject *sender = nullptr) {
        Q_UNUSED(sender);
        updateCalculatedDPI();
    }
    Q_INVOKABLE void commitOperation(QObject *sender = nullptr);
    Q_INVOKABLE void cancelOperation(QObject *sender = nullptr);

    std::shared_ptr<GVMeasuredRuler> ruler() const { return ruler_; }
    // The resolution that follows from the typed length; none while commit is refused.
    std::optional<double> calculatedDPI() const { return calculated_; }
    // The rectangle of the view the popup was attached to (view coordinates).
    QRectF anchorRect() const { return anchorRect_; }
    bool isShown() const;
    ns::Popover *popover() const { return popover_; }
    void popoverDidClose(ns::Popover *popover) override;

    QLabel *oldDPIField() const { return oldDPIField_; }
    QLabel *nextDPIField() const { return nextDPIField_; }
    QLabel *oldLength() const { return oldLength_; }
    KLPaletteNumberTextField *nextLength() const { return nextLength_; }
    QPushButton *commitButton() const { return commitButton_; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    double rulerLength() const;

    std::weak_ptr<GVDocument> document_;
    std::shared_ptr<GVMeasuredRuler> ruler_;
    std::optional<double> calculated_;
    QRectF anchorRect_;
    QPointer<ns::Popover> popover_;
    QPointer<QLabel> oldDPIField_, nextDPIField_, oldLength_;
    QPointer<KLPaletteNumberTextField> nextLength_;
    QPointer<QPushButton> commitButton_;
};
