/*
 * Walks a widget tree and compares, for each line edit or label, the widest line of its plain text
 * with the width of the rectangle it draws in. A field that is too narrow is logged together with
 * its parent and tinted through its palette, and the walk then goes on inside that same widget.
 * The measuring functions change nothing and can be used alone; the search is what marks widgets.
 * The count travels up through the return values of the recursion, and no state is kept between
 * runs.
 */
#include "diagnostics/GVTruncatedTextFields.h"

#include "ns/Log.h"
#include "ns/TextField.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>

namespace {

// The horizontal room Qt's line edit keeps between its contents rectangle and its text.
constexpr int kLineEditHorizontalMargin = 2;

QString plainText(QWidget *field) {
    if (auto *edit = qobject_cast<QLineEdit *>(field)) return edit->text();
    if (auto *label = qobject_cast<QLabel *>(field)) {
        // Markup must not count towards the width: "<b>Hi</b>" is measured as "Hi". The conversion
        // also turns a <br> into a line break, at which the caller then splits.
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            QTextDocument document;
            document.setHtml(label->text());
            return document.toPlainText();
        }
        return label->text();
    }
    return {};
}

bool isTextField(QWidget *widget) {
    return qobject_cast<QLineEdit *>(widget) || qobject_cast<QLabel *>(widget);
}

QString describe(QWidget *view) {
    if (!view) return QStringLiteral("(none)");
    const QString name = view->objectName();
    return QStringLiteral("<%1: %2%3>")
        .arg(QLatin1String(view->metaObject()->className()))
        .arg(quintptr(view), 0, 16)
        .arg(name.isEmpty() ? QString() : QStringLiteral(" '%1'").arg(name));
}

void markTruncated(QWidget *field) {
    const QColor lightRed = QColor::fromRgbF(1.0f, 0.8f, 0.8f, 1.0f);
    QPalette palette = field->palette();
    if (auto *textField = qobject_cast<ns::TextField *>(field)) textField->setDrawsBackground(true);
    // A line edit fills its background with the Base role. A label has the Window role behind it,
    // and paints that only with autoFillBackground on.
    if (qobject_cast<QLineEdit *>(field)) {
        palette.setColor(QPalette::Base, lightRed);
    } else {
        palette.setColor(QPalette::Window, lightRed);
        field->setAutoFillBackground(true);
    }
    field->setPalette(palette);
}

} // namespace

QRectF textFieldDrawingRect(QWidget *field) {
    if (auto *textField = qobject_cast<ns::TextField *>(field); textField && textField->cell())
        return textField->cell()->drawingRectForBounds(QRectF(textField->rect()));
    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        // initFrom leaves the frame width unset, and the style needs it to inset the contents; a
        // frameless edit has nothing to take off.
        option.lineWidth =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        r = r.marginsRemoved(edit->textMargins());
        r.adjust(kLineEditHorizontalMargin, 0, -kLineEditHorizontalMargin, 0);
        return QRectF(r);
    }
    if (auto *label = qobject_cast<QLabel *>(field)) {
        QRect r = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                 -label->margin());
        // A negative indent, QLabel's default, takes nothing off here.
        if (label->indent() > 0) r.adjust(label->indent(), 0, 0, 0);
        return QRectF(r);
    }
    return {};
}

bool isTextFieldTruncated(QWidget *field) {
    if (!isTextField(field)) return false;
    const QString text = plainText(field);
    if (text.isEmpty()) return false;
    // The longest line when the text has line breaks: each line is laid out on its own.
    double width = 0;
    const QFontMetricsF metrics(field->font());
    for (const QString &line : text.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    return width > textFieldDrawingRect(field).width();
}

size_t searchForTruncatedTextFieldsInView(QWidget *view) {
    if (!view) return 0;
    size_t found = 0;
    // Direct children only, because the recursion below reaches the deeper ones; a recursive
    // search here would count those again at each level. It also makes `view` the true parent
    // named in the log.
    for (QWidget *subview : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (isTextFieldTruncated(subview)) {
            ns::log(QStringLiteral("Truncated: \"%1\" in %2").arg(plainText(subview), describe(view)));
            markTruncated(subview);
            ++found;
        }
        found += searchForTruncatedTextFieldsInView(subview);
    }
    return found;
}

size_t searchForTruncatedTextFields(QWidget *window) {
    // window() climbs to the top-level widget, so passing a widget from inside a window searches
    // that whole window. Null gives 0.
    return searchForTruncatedTextFieldsInView(window ? window->window() : nullptr);
}
