/*
 * Keeps a console entry's type and text, and mirrors them into a row of Qt widgets once view() has
 * built one. The setters store the new value and touch the widgets only if they exist;
 * viewDidLoad() fills a fresh row from the stored values. Markers and colours come from static
 * functions of the type, so they can be asked for without a row.
 */
#include "script/KJSConsoleEntryViewController.h"

#include "foundation/GVTheme.h"
#include "script/KJSNativeException.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>
#include <cmath>

namespace {

QColor controlTextColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

// Guards both the stored type and the static lookups: 3 passes, while 4, or a negative number
// turned unsigned, throws before it can index the marker table.
void checkType(unsigned type) {
    if (type > KJSConsoleEntryViewController::Notice)
        throw KJSNativeException(QStringLiteral("NSInternalInconsistencyException"),
                                 QStringLiteral("Unknown value in setMessageType: %1").arg(qint64(type)));
}

} // namespace

KJSConsoleEntryViewController::KJSConsoleEntryViewController(unsigned type, QString text)
    : messageString_(std::move(text)) {
    setMessageType(type);
}

// The entry owns its row. If Qt has already destroyed the row, for instance together with a parent
// widget, the QPointer is null and the delete does nothing.
KJSConsoleEntryViewController::~KJSConsoleEntryViewController() {
    delete view_.data();
}

void KJSConsoleEntryViewController::setMessageType(unsigned type) {
    // Checking first leaves the old type in place when the value is rejected.
    checkType(type);
    messageType_ = type;
    if (view_) applyType();
}

void KJSConsoleEntryViewController::setMessageString(const QString &text) {
    messageString_ = text;
    // Zero marks the cached height as stale, so the next calculatedHeight() measures the new text.
    textHeight_ = 0;
    if (messageField_) messageField_->setText(text);
}

QFont KJSConsoleEntryViewController::messageFont() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

double KJSConsoleEntryViewController::calculatedHeight() {
    // Computed heights are at least 2, so anything above 1 is a cached result.
    if (textHeight_ > 1) return textHeight_;
    if (messageString_.isEmpty()) {
        textHeight_ = 2;
    } else {
        const QFontMetricsF metrics(messageField_ ? messageField_->font() : messageFont());
        // The huge box keeps the width from mattering, so only line breaks in the text add height.
        // A measured 30.2 gives 31 + 6 = 37.
        const QRectF bounds =
            metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::TextExpandTabs, messageString_);
        textHeight_ = std::ceil(bounds.height()) + 6;
    }
    return textHeight_;
}

QString KJSConsoleEntryViewController::markerForType(unsigned type) {
    static const QString markers[] = {QStringLiteral("➥"), QStringLiteral("❤"), QStringLiteral("‽"),
                                      QStringLiteral("ℹ")};
    checkType(type);
    return markers[type];
}

QColor KJSConsoleEntryViewController::markerColorForType(unsigned type) {
    checkType(type);
    switch (type) {
    case Input:
        return controlTextColor();
    case Output:
        return QColor(Qt::gray);
    case Error:
        return QColor(Qt::red);
    // checkType() has let only the four known types through, so the default case is Notice.
    default:
        return QColor(Qt::blue);
    }
}

QColor KJSConsoleEntryViewController::textColorForType(unsigned type) {
    checkType(type);
    switch (type) {
    case Input:
        return controlTextColor();
    case Output:
        return KLIsDarkMode() ? QColor::fromRgbF(0.584f, 0.506f, 0.969f, 1)
                              : QColor::fromRgbF(0.086f, 0.016f, 0.769f, 1);
    case Error:
        return QColor(Qt::red);
    default:
        return QColor(Qt::blue);
    }
}

QString KJSConsoleEntryViewController::marker() const {
    return markerForType(messageType_);
}
QColor KJSConsoleEntryViewController::markerColor() const {
    return markerColorForType(messageType_);
}
QColor KJSConsoleEntryViewController::textColor() const {
    return textColorForType(messageType_);
}

QWidget *KJSConsoleEntryViewController::view() {
    if (view_) return view_;
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QFrame(view);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    column->addWidget(line);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(4, 3, 4, 3);
    auto *indicator = new QLabel(view);
    indicator->setFixedWidth(16);
    indicator->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto *field = new QLabel(view);
    field->setFont(messageFont());
    field->setTextFormat(Qt::PlainText);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    field->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(indicator);
    row->addWidget(field, 1);
    column->addLayout(row);
    // These pointers must be set before viewDidLoad(), which uses the labels and the line without
    // null checks.
    view_ = view;
    topLine_ = line;
    ioIndicator_ = indicator;
    messageField_ = field;
    viewDidLoad();
    return view_;
}

void KJSConsoleEntryViewController::viewDidLoad() {
    messageField_->setText(messageString_);
    applyType();
}

void KJSConsoleEntryViewController::applyType() {
    ioIndicator_->setText(marker());
    // palette() is read-only, so a copy is changed in one role and set back; the label's other
    // colours stay as they were.
    QPalette markerPalette = ioIndicator_->palette();
    markerPalette.setColor(QPalette::WindowText, markerColor());
    ioIndicator_->setPalette(markerPalette);
    QPalette textPalette = messageField_->palette();
    textPalette.setColor(QPalette::WindowText, textColor());
    messageField_->setPalette(textPalette);
    topLine_->setHidden(!showsTopLine());
}
