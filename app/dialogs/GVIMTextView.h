#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

// A multi-line field of the metadata window (description, keywords, address, phones, e-mails, web
// addresses, copyright). Tab and Shift+Tab move the keyboard focus instead of typing; losing the
// focus sends `klaction` to `kltarget` with the view, which commits the edit. Taking the focus
// scrolls the view into sight. A view that detects numbers or links shows each match as a clickable
// anchor (tel:, mailto: or a web address) that opens with a click.
class GVIMTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    enum class Detection { None, Numbers, Links };
    explicit GVIMTextView(QWidget *parent = nullptr);

    QString exifKey;
    QStringList relatedKeys;
    QPointer<QObject> kltarget;
    QString klaction;

    QString string() const { return toPlainText(); }
    // Replaces the text in the window's text colour and marks the detected anchors.
    void setString(const QString &text);

    Detection detection() const { return detection_; }
    void setDetection(Detection detection);
    // The anchors found in the text, in order (for the links and the tests).
    QStringList anchors() const;

    // Sends klaction to kltarget with the view.
    void sendKLAction();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void markAnchors();
    Detection detection_ = Detection::None;
    bool marking_ = false;
};
