#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

// One line of the script console: its type, its text and the row that shows them (a marker left of
// the text and a separator line above entered lines). The row is made on first use of view(); the
// console's list draws entries from their type and text without making rows.
class KJSConsoleEntryViewController {
public:
    enum MessageType : unsigned { Input = 0, Output = 1, Error = 2, Notice = 3 };

    KJSConsoleEntryViewController() = default;
    KJSConsoleEntryViewController(unsigned type, QString text);
    ~KJSConsoleEntryViewController();

    unsigned messageType() const { return messageType_; }
    // Another value than the four types raises an internal-inconsistency exception.
    void setMessageType(unsigned type);
    const QString &messageString() const { return messageString_; }
    void setMessageString(const QString &text);

    // The row's height: 2 for an empty text, else the measured text height plus 6 (cached).
    double calculatedHeight();
    double textHeight() const { return textHeight_; }

    // The marker, and the marker's and text's colours of the type in the current appearance.
    QString marker() const;
    QColor markerColor() const;
    QColor textColor() const;
    bool showsTopLine() const { return messageType_ == Input; }
    // The font of the message text.
    static QFont messageFont();

    QWidget *view();
    QLabel *messageField() const { return messageField_; }
    QLabel *ioIndicator() const { return ioIndicator_; }
    QFrame *topLine() const { return topLine_; }

    // The marker and colours for a type (a valid type).
    static QString markerForType(unsigned type);
    static QColor markerColorForType(unsigned type);
    static QColor textColorForType(unsigned type);

private:
    void viewDidLoad();
    void applyType();

    unsigned messageType_ = Output;
    QString messageString_;
    double textHeight_ = 0;
    QPointer<QWidget> view_;
    QPointer<QLabel> messageField_;
    QPointer<QLabel> ioIndicator_;
    QPointer<QFrame> topLine_;
};
