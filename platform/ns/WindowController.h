#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace ns {

class Document;

// `text` made safe as a window title: a window title's "[*]" is the place of the modified mark, so
// each is doubled, which shows as one "[*]". For titles made from names (of files, of documents).
QString escapedWindowTitle(const QString &text);

// A window controller: the window is made on first touch of window() by loadWindow(), followed by
// awakeFromNib() and then windowDidLoad() before window() returns. It shows one document; closing the
// window closes the document while shouldCloseDocument is set; the window's title follows the
// document's display name, and the window is marked modified (an "*" after the title) while the
// document is edited, unless showsDocumentEditedState says otherwise. The window belongs to the
// controller (deleted with it). Main thread.
class WindowController : public QObject {
    Q_OBJECT
public:
    explicit WindowController(QObject *parent = nullptr);
    ~WindowController() override;

    QWidget *window();
    bool isWindowLoaded() const { return !window_.isNull(); }
    // Detaches the window (a controller whose views are moved elsewhere); the window is not deleted
    // by the controller any more.
    void setWindow(QWidget *window);

    Document *document() const { return document_; }
    virtual void setDocument(Document *document);

    // Shows the window and makes it key.
    virtual void showWindow();
    void close();

    bool shouldCloseDocument() const { return shouldCloseDocument_; }
    void setShouldCloseDocument(bool flag) { shouldCloseDocument_ = flag; }

    // The title for a document's display name; the base answers the name.
    virtual QString windowTitleForDocumentDisplayName(const QString &displayName) { return displayName; }
    // Whether the window shows the document's edited state; the base answers true. A window that
    // only looks at a document (a panel about it) answers false.
    virtual bool showsDocumentEditedState() const { return true; }
    // Sets the window's title from the document's name and marks it modified while the document is
    // edited. The title is shown as written, whatever "[*]" or "*" the name holds.
    void synchronizeWindowTitleWithDocumentName();

    // The object that takes an action no responder of the window's chain takes; none by default.
    virtual QObject *supplementalTargetForAction(const QString & /*action*/, QObject * /*sender*/) {
        return nullptr;
    }

protected:
    // Makes the window; the base makes a plain top-level widget.
    virtual QWidget *loadWindow();
    virtual void awakeFromNib() {}
    virtual void windowDidLoad() {}
    // The window is about to close (its close event); the base closes the document when asked to.
    virtual void windowWillClose();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    bool ownsWindow_ = true;
    bool loading_ = false;
    Document *document_ = nullptr;
    bool shouldCloseDocument_ = false;
};

} // namespace ns
