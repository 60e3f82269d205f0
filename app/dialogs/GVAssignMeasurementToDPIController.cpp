/*
 * Turns the real length typed for a measuring ruler into a document resolution. A static function
 * creates the controller, registers it as an open object and shows it in a popover; loading the
 * view then fills the fields from the ruler and the document. Each edit of the length recalculates
 * the resolution, and that optional result also decides whether the commit button and Return work.
 * Committing stores the resolution in the document and closes the popover, and the close callback
 * unregisters and deletes the controller. The document is held weakly, so it may disappear while
 * the popover is open.
 */
#include "dialogs/GVAssignMeasurementToDPIController.h"

#include "document/GVDocument.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/GVRotation.h"
#include "foundation/KLAlert.h"
#include "foundation/KLMeasurementFormatter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

namespace {

// These are the two formats in which a typed length changes the resolution; 0 stands in below when
// there is no formatter.
constexpr quint64 InchesFormat = 1;
constexpr quint64 CentimetresFormat = 2;

} // namespace

std::optional<double> GVLeadingNumber(const QString &text) {
    static const QRegularExpression number(QStringLiteral(R"(^\s*([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?))"));
    const auto match = number.match(text);
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<double> GVResolutionForMeasurement(double rulerPixels, double typedLength, quint64 format,
                                                 double currentDpi) {
    double resolution = currentDpi;
    if (format == InchesFormat || format == CentimetresFormat) {
        // A ruler of 300 pixels typed as 2 inches gives 150. Typed as 2 centimetres it gives 150
        // pixels per centimetre, times 2.54 = 381 per inch.
        resolution = rulerPixels / typedLength;
        if (format == CentimetresFormat) resolution *= 2.54;
    }
    // A typed length of 0 is not caught before the division; it ends up here as infinity, or as
    // NaN when the ruler is 0 too. NaN would pass the comparison with 0, so the finite test is
    // needed as well.
    if (!std::isfinite(resolution) || resolution <= 0) return std::nullopt;
    return resolution;
}

GVAssignMeasurementToDPIController::GVAssignMeasurementToDPIController(GVDocument &document,
                                                                       std::shared_ptr<GVMeasuredRuler> ruler)
    : document_(document.sharedDocument()), ruler_(std::move(ruler)) {}

GVAssignMeasurementToDPIController::~GVAssignMeasurementToDPIController() = default;

GVAssignMeasurementToDPIController *GVAssignMeasurementToDPIController::showControllerOnView(
    QWidget *view, GVDocument &document, std::shared_ptr<GVMeasuredRuler> ruler, QPointF point) {
    if (!view) return nullptr;
    auto *controller = new GVAssignMeasurementToDPIController(document, std::move(ruler));
    // No caller has to own the controller: it stays registered until popoverDidClose removes it.
    // The popover is its child and goes with it.
    GVAddOpenObject(static_cast<QObject *>(controller));
    controller->anchorRect_ = point.x() < 0 ? QRectF(view->rect()) : QRectF(point, QSizeF(1, 1));

    auto *popover = new ns::Popover(controller);
    controller->popover_ = popover;
    popover->setContentViewController(controller);
    popover->setDelegate(controller);
    popover->showRelativeToRect(controller->anchorRect_, view, ns::RectEdge::MaxX);
    // The field exists only once loadView has run, hence the check.
    if (controller->nextLength_) controller->nextLength_->setFocus();
    return controller;
}

GVAssignMeasurementToDPIController *GVAssignMeasurementToDPIController::showControllerFromCanvas(
    QWidget *canvasView, GVDocument &document, std::shared_ptr<GVMeasuredRuler> ruler, QPointF location) {
    const auto formatter = document.measurementFormatter();
    // A document without a formatter counts as format 0 and so gets the alert as well.
    const quint64 format = formatter ? formatter->measurementFormat() : 0;
    if (format != InchesFormat && format != CentimetresFormat) {
        KLAlert alert;
        alert.setMessageText(tr("Invalid Measurement Format"));
        alert.setInformativeText(
            tr("The measurement format for your image must be in inches or centimeters."));
        alert.addButtonWithTitle(tr("OK"));
        alert.runModal();
        return nullptr;
    }
    return showControllerOnView(canvasView, document, std::move(ruler), location);
}

void GVAssignMeasurementToDPIController::loadView() {
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("GVAssignMeasurementToDPIController"));
    oldDPIField_ = new QLabel(view);
    nextDPIField_ = new QLabel(view);
    oldLength_ = new QLabel(view);
    nextLength_ = new KLPaletteNumberTextField(view);
    nextLength_->setMinimumWidth(100);
    commitButton_ = new QPushButton(tr("Set Resolution"), view);
    commitButton_->setDefault(true);
    connect(commitButton_, &QPushButton::clicked, this, [this] { commitOperation(commitButton_); });
    // textChanged also fires when code sets the text, so filling the field in viewDidLoad already
    // calculates a resolution. The label for the result is therefore created before this
    // connection.
    connect(nextLength_, &QLineEdit::textChanged, this,
            [this] { nextLengthFieldDidChangeAction(nextLength_); });
    // Return commits only while a resolution follows.
    connect(nextLength_, &QLineEdit::returnPressed, this, [this] {
        if (calculated_) commitOperation(nextLength_);
    });

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Ruler length:"), view), 0, 0, Qt::AlignRight);
    grid->addWidget(oldLength_, 0, 1);
    grid->addWidget(new QLabel(tr("Real length:"), view), 1, 0, Qt::AlignRight);
    grid->addWidget(nextLength_, 1, 1);
    grid->addWidget(new QLabel(tr("Current resolution:"), view), 2, 0, Qt::AlignRight);
    grid->addWidget(oldDPIField_, 2, 1);
    grid->addWidget(new QLabel(tr("New resolution:"), view), 3, 0, Qt::AlignRight);
    grid->addWidget(nextDPIField_, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(commitButton_);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setView(view);
}

// Without a ruler the length is 0, which in inches or centimetres leads to no resolution and so to
// a disabled button. The distance is rounded to float precision before use.
double GVAssignMeasurementToDPIController::rulerLength() const {
    if (!ruler_) return 0;
    return double(float(GVDistanceBetweenPoints(ruler_->startPoint(), ruler_->endPoint())));
}

void GVAssignMeasurementToDPIController::viewDidLoad() {
    auto document = document_.lock();
    const double length = rulerLength();
    auto fieldFormatter = std::make_shared<KLMeasurementFieldFormatter>();
    fieldFormatter->usesFractionalPixels = true;
    if (document) fieldFormatter->setMeasurementFormatter(document->measurementFormatter());
    // The field shows the ruler's length in the document's unit; the typed text is read in that unit.
    const auto measurement = fieldFormatter->activeFormatter();
    // Three decimals are a rounding that the calculation then works with: 100 pixels at 72 DPI are
    // 1.38889 inches, the field gets 1.389, and the new resolution starts as 71.994.
    nextLength_->setText(measurement
                             ? QString::number(measurement->fractionalPixelsToMeasurement(length), 'f', 3)
                             : QString::number(length, 'f', 3));
    if (measurement) oldLength_->setText(measurement->fractionalPixelsToFormattedString(length));
    // The current resolution is cut to a whole number for display only, so 299.9 reads as 299; the
    // calculation takes the document's full value.
    if (document) oldDPIField_->setText(tr("%1 DPI").arg(qint64(std::trunc(document->dpi().width()))));
    updateCalculatedDPI();
}

void GVAssignMeasurementToDPIController::updateCalculatedDPI() {
    if (!nextLength_ || !nextDPIField_) return;
    auto document = document_.lock();
    // Once the document is gone the format is 0, and a typed number simply yields this 72. A
    // commit then stores nothing and only closes the popover.
    const double currentDpi = document ? document->dpi().width() : 72;
    const auto formatter = document ? document->measurementFormatter() : nullptr;
    const quint64 format = formatter ? formatter->measurementFormat() : 0;
    const auto typed = GVLeadingNumber(nextLength_->text());
    calculated_ =
        typed ? GVResolutionForMeasurement(rulerLength(), *typed, format, currentDpi) : std::nullopt;
    nextDPIField_->setText(calculated_ ? tr("%1 DPI").arg(*calculated_, 0, 'f', 3) : tr("— DPI"));
    // Result, label and button change together here, so the button is enabled exactly while there
    // is a value to commit.
    if (commitButton_) commitButton_->setEnabled(calculated_.has_value());
}

void GVAssignMeasurementToDPIController::commitOperation(QObject *) {
    // Recalculates first, because the document's resolution or unit may have changed since the
    // last edit of the field.
    updateCalculatedDPI();
    if (!calculated_) return;
    // The resolution as shown (three decimals), so what the user saw is what is stored.
    const auto shown = GVLeadingNumber(nextDPIField_->text());
    // A tiny result such as 0.0004 is shown as 0.000, which is no usable resolution; the unrounded
    // value is stored in that case.
    const double resolution = shown && *shown > 0 ? *shown : *calculated_;
    if (auto document = document_.lock()) document->setDpi(QSizeF(resolution, resolution));
    cancelOperation();
}

void GVAssignMeasurementToDPIController::cancelOperation(QObject *) {
    if (popover_) popover_->close();
}

bool GVAssignMeasurementToDPIController::isShown() const {
    return popover_ && popover_->isShown();
}

void GVAssignMeasurementToDPIController::popoverDidClose(ns::Popover *) {
    // Deletion is deferred because this runs as a callback of the popover, which is a child of the
    // controller: deleting at once would destroy the popover during its own call.
    GVRemoveOpenObject(static_cast<QObject *>(this));
    deleteLater();
}
