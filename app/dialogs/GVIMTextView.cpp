/*
 * Turns the phone numbers or links in a plain-text editor into clickable anchors. A change of text
 * or of detection leads to markAnchors(), which clears the old marks and formats each match anew
 * with the target from hrefFor(). The mouse handlers and anchors() then read these formats back
 * from the document. The flag marking_ is shared by the steps that change the document, so that
 * marking doesn't start itself again.
 */
#include "dialogs/GVIMTextView.h"

#include "dialogs/GVIMTextField.h"
#include "ns/Control.h"

#include <QDesktopServices>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

GVIMTextView::GVIMTextView(QWidget *parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setFrameShape(QFrame::StyledPanel);
    document()->setDocumentMargin(2);
    QFont small = font();
    small.setPointSizeF(std::max(8.0, small.pointSizeF() - 1));
    setFont(small);
    viewport()->setMouseTracking(true);
    // Formatting also emits textChanged, so without the flag markAnchors() would call itself
    // without end.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!marking_) markAnchors();
    });
}

void GVIMTextView::setString(const QString &text) {
    // Setting equal text again would needlessly reset the cursor and the undo history.
    if (text == toPlainText()) return;
    marking_ = true;
    setPlainText(text);
    QTextCharFormat plain;
    plain.setForeground(palette().color(QPalette::Text));
    setCurrentCharFormat(plain);
    // Dropped only now, so that setPlainText() above doesn't mark the text a first time.
    marking_ = false;
    markAnchors();
}

void GVIMTextView::setDetection(Detection detection) {
    detection_ = detection;
    markAnchors();
}

namespace {

// Needs at least six characters, beginning (after an optional +) and ending with a digit: "12345"
// is no match, "123456" is one.
const QRegularExpression &numberPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(\+?[0-9][0-9 ()./-]{4,}[0-9])"));
    return pattern;
}

// A comma, a semicolon or white space ends a web address, so the entries of a separated list
// become anchors of their own.
const QRegularExpression &linkPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:https?://|www\.)[^\s,;]+|[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})"));
    return pattern;
}

QString hrefFor(GVIMTextView::Detection detection, const QString &match) {
    if (detection == GVIMTextView::Detection::Numbers) {
        QString digits = match;
        // "555) 123-4567" becomes tel:5551234567; a leading + stays.
        digits.remove(QRegularExpression(QStringLiteral(R"([ ()./-])")));
        return QStringLiteral("tel:") + digits;
    }
    // The test for "://" keeps a full web address with an @ in its path from becoming a mail
    // address.
    if (match.contains(QLatin1Char('@')) && !match.contains(QLatin1String("://")))
        return QStringLiteral("mailto:") + match;
    if (match.startsWith(QLatin1String("www."))) return QStringLiteral("https://") + match;
    return match;
}

} // namespace

void GVIMTextView::markAnchors() {
    marking_ = true;
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setAnchor(false);
    plain.setAnchorHref(QString());
    plain.setFontUnderline(false);
    plain.setForeground(palette().color(QPalette::Text));
    // Resets the whole document first, so that text edited out of a match loses its link look.
    all.mergeCharFormat(plain);
    if (detection_ != Detection::None) {
        const QString text = toPlainText();
        const QRegularExpression &pattern =
            detection_ == Detection::Numbers ? numberPattern() : linkPattern();
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            QTextCursor cursor(document());
            cursor.setPosition(int(match.capturedStart()));
            cursor.setPosition(int(match.capturedEnd()), QTextCursor::KeepAnchor);
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(hrefFor(detection_, match.captured()));
            link.setFontUnderline(true);
            link.setForeground(palette().color(QPalette::Link));
            cursor.mergeCharFormat(link);
        }
    }
    marking_ = false;
}

QStringList GVIMTextView::anchors() const {
    QStringList found;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Neighbouring fragments with the same target count once, as one anchor can be split
            // into several fragments.
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() && !format.anchorHref().isEmpty() &&
                (found.isEmpty() || found.last() != format.anchorHref()))
                found << format.anchorHref();
        }
    return found;
}

void GVIMTextView::sendKLAction() {
    if (kltarget && !klaction.isEmpty()) ns::sendAction(klaction, kltarget, this);
}

void GVIMTextView::focusInEvent(QFocusEvent *event) {
    QPlainTextEdit::focusInEvent(event);
    GVIMScrollToVisible(this);
}

void GVIMTextView::focusOutEvent(QFocusEvent *event) {
    // Commits before the base class handles the loss of focus; a read-only view has nothing to
    // commit.
    if (!isReadOnly()) sendKLAction();
    QPlainTextEdit::focusOutEvent(event);
}

void GVIMTextView::mouseMoveEvent(QMouseEvent *event) {
    QPlainTextEdit::mouseMoveEvent(event);
    viewport()->setCursor(anchorAt(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor
                                                                          : Qt::PointingHandCursor);
}

void GVIMTextView::mouseReleaseEvent(QMouseEvent *event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    const QString href = anchorAt(event->position().toPoint());
    // A drag that selects text and ends on an anchor must not open it.
    if (event->button() == Qt::LeftButton && !href.isEmpty() && !textCursor().hasSelection())
        QDesktopServices::openUrl(QUrl(href));
}
