/*
 * Runs a sheet that asks for a guide's direction and position and adds that guide to a document.
 * The position lives in guidePosition_, fed by the start point, by typing and by setGuidePosition,
 * and okAction reads the field once more before using it. OK, Cancel and the window's own cancel
 * all end in cancelAction, where finished_ lets the closing steps run a single time.
 */
#include "dialogs/GVNewCanvasGuideController.h"

#include "dialogs/GVDialogSupport.h"
#include "foundation/GVOpenObjects.h"
#include "ns/Formatter.h"
#include "ns/NotificationCenter.h"
#include "ns/Sheet.h"
#include "ns/UserDefaults.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

// The document is held weakly, so an open sheet does not keep it alive; okAction has to lock it
// before use.
GVNewCanvasGuideController::GVNewCanvasGuideController(GVDocument &document, QPointF startPoint)
    : document_(document.sharedDocument()), startPoint_(startPoint) {}

GVNewCanvasGuideController *GVNewCanvasGuideController::addNewCanvasGuideToDocument(GVDocument &document,
                                                                                    QPointF startPoint) {
    auto *controller = new GVNewCanvasGuideController(document, startPoint);
    // The first lambda tells whether the sheet is still unfinished, the second ends it from
    // outside.
    GVBeginDocumentSheet(
        controller, controller->window(), document, [controller] { return !controller->finished_; },
        [controller] { controller->cancelAction(); }, /*closeOnQuit=*/false);
    return controller;
}

QWidget *GVNewCanvasGuideController::loadWindow() {
    auto *window = new GVSheetWindow(QStringLiteral("NewGuideController"));
    window->onCancel = [this] { cancelAction(); };
    window->setWindowTitle(tr("New Guide"));

    radioGroup_ = new QButtonGroup(window);
    auto *horizontal = new QRadioButton(tr("Horizontal"), window);
    auto *vertical = new QRadioButton(tr("Vertical"), window);
    // The button ids are the column numbers that selectedColumn and selectColumn work with.
    radioGroup_->addButton(horizontal, 0);
    radioGroup_->addButton(vertical, 1);
    horizontal->setChecked(true);
    // idClicked comes from user clicks and not from setChecked, which is why selectColumn calls
    // radioGroupChange itself.
    connect(radioGroup_, &QButtonGroup::idClicked, this, [this] { radioGroupChange(radioGroup_); });

    locationField_ = new KLPaletteNumberTextField(window);
    locationField_->setMinimumWidth(90);
    auto formatter = std::make_shared<ns::NumberFormatter>();
    formatter->setNumberStyle(ns::NumberFormatter::NumberStyle::Decimal);
    formatter->setMaximumFractionDigits(0);
    locationField_->setFormatter(formatter);
    locationField_->setIntegerValue(guidePosition_);
    // Typing stores the value without writing the field back, so the text under the cursor stays
    // as typed. Fractions are cut toward zero, 12.7 to 12; NaN and infinity are skipped because
    // casting them to an integer is undefined.
    connect(locationField_, &QLineEdit::textEdited, this, [this] {
        const double value = locationField_->doubleValue();
        if (std::isfinite(value)) guidePosition_ = qint64(std::trunc(value));
    });

    okButton_ = new QPushButton(tr("OK"), window);
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(tr("Cancel"), window);
    connect(okButton_, &QPushButton::clicked, this, [this] { okAction(okButton_); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelAction(cancelButton_); });

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Orientation:"), window), 0, 0, Qt::AlignRight);
    grid->addWidget(horizontal, 0, 1);
    grid->addWidget(vertical, 0, 2);
    grid->addWidget(new QLabel(tr("Location:"), window), 1, 0, Qt::AlignRight);
    grid->addWidget(locationField_, 1, 1);
    grid->addWidget(new QLabel(tr("px"), window), 1, 2);
    auto *buttons = GVSheetButtonRow(cancelButton_, okButton_);
    auto *layout = new QVBoxLayout(window);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    return window;
}

void GVNewCanvasGuideController::awakeFromNib() {
    radioGroupChange();
}

int GVNewCanvasGuideController::selectedColumn() const {
    return radioGroup_ && radioGroup_->checkedId() == 1 ? 1 : 0;
}

void GVNewCanvasGuideController::selectColumn(int column) {
    if (!radioGroup_) return;
    if (auto *button = radioGroup_->button(column == 1 ? 1 : 0)) button->setChecked(true);
    radioGroupChange(radioGroup_);
}

void GVNewCanvasGuideController::setGuidePosition(qint64 position) {
    guidePosition_ = position;
    if (locationField_ && locationField_->integerValue() != position)
        locationField_->setIntegerValue(position);
}

void GVNewCanvasGuideController::radioGroupChange(QObject *) {
    // A start point of (0, 0) stands for none, and the present position is kept. Otherwise a
    // vertical guide takes x and a horizontal one y: (120.7, 45.2) gives 120 or 45.
    if (startPoint_ == QPointF(0, 0)) return;
    const double coordinate = selectedColumn() == 1 ? startPoint_.x() : startPoint_.y();
    setGuidePosition(qint64(std::trunc(coordinate)));
}

void GVNewCanvasGuideController::okAction(QObject *) {
    // A second OK after the sheet has ended must not add another guide.
    if (finished_) return;
    if (locationField_) {
        const double typed = locationField_->doubleValue();
        if (std::isfinite(typed)) guidePosition_ = qint64(std::trunc(typed));
    }
    if (auto document = document_.lock()) {
        const bool vertical = selectedColumn() == 1;
        qint64 location = guidePosition_;
        // Only a horizontal guide is flipped: on a canvas 1000 high, 100 from the bottom is stored
        // as 900.
        if (!vertical &&
            ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("flippedYAxisPenPosition")))
            location = qint64(std::trunc(document->canvasSize().height() - double(guidePosition_)));
        document->addGuideAtLocation(location, vertical);
    }
    // Closing is shared with Cancel; by now the guide has been added, so nothing is undone.
    cancelAction();
}

void GVNewCanvasGuideController::cancelAction(QObject *) {
    if (finished_) return;
    // Set before the sheet ends, so that a call coming back in from the closing window returns at
    // once.
    finished_ = true;
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    if (isWindowLoaded()) {
        QWidget *window = this->window();
        if (ns::sheetParent(window))
            ns::endSheet(window, ns::ModalResponseStop);
        else
            window->hide();
    }
    document_.reset();
    GVRemoveOpenObject(static_cast<QObject *>(this));
}
