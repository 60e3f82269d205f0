#pragma once

#include "ns/NotificationCenter.h"
#include "ns/Toolbar.h"
#include "window/KLFileNameItems.h"

#include <QLabel>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QUrl>
#include <vector>

// The file's name in the interface-file generation of the title-bar items: it holds the file URL;
// Command-click on its text opens the path menu, a click elsewhere moves the window, a double click
// zooms it; a secondary click opens the menu. Main thread.
class GVFileNameLabel : public QLabel {
    Q_OBJECT
public:
    explicit GVFileNameLabel(QWidget *parent = nullptr);

    QUrl fileURL() const { return fileURL_; }
    void setFileURL(const QUrl &url) { fileURL_ = url; }
    // A new menu (the caller owns it).
    QMenu *fileSelectionMenu(QWidget *parent);
    void showPopupWithEvent();
    void calculateNeededWidth();
    QSizeF lastLabelSize() const { return lastLabelSize_; }
    QString lastLabelString() const { return lastLabelString_; }
    bool mouseDownCanMoveWindow() const { return false; }
    bool shouldDelayWindowOrderingForEvent() const { return true; }
    int popupsShown = 0;
    int windowMovesStarted = 0;
    int measurements = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QUrl fileURL_;
    QString lastLabelString_;
    QSizeF lastLabelSize_;
};

// The file's icon beside a GVFileNameLabel: drawn only while the label has a file URL (a document's
// first save gives it one, and the save notice redisplays the button); a held press drags the file.
class GVFileNameProxyButton : public QWidget {
    Q_OBJECT
public:
    explicit GVFileNameProxyButton(QWidget *parent = nullptr);

    QPointer<GVFileNameLabel> labelBuddy;
    QImage image() const { return image_; }
    void setImage(const QImage &image);
    QImage originalImage() const { return tracker_.originalImage(); }
    bool drawsIcon() const;
    bool acceptsFirstMouse() const { return true; }
    bool shouldDelayWindowOrderingForEvent() const { return true; }
    // The window's document file (the drag needs both it and the label's); by default the label's.
    std::function<QUrl()> documentFileURL;
    void documentProbablySaved();
    void beginProxyDragWithEvent(const QImage &image);
    static QImage darkifyImage(const QImage &image) { return KLDarkifyImage(image); }
    int redisplays = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage image_;
    KLProxyPressTracker tracker_;
    QTimer poll_;
    std::vector<ns::ScopedObserver> observers_;
};

// The background behind a file-name label: a drag on it moves the window.
class GVFileNameLabelBackgroundview : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool mouseDownCanMoveWindow() const { return true; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// A toolbar item that carries the view it was given.
class GVNSToolbarItem : public ns::ToolbarItem {
    Q_OBJECT
public:
    using ns::ToolbarItem::ToolbarItem;
    QPointer<QWidget> theView;
    void awakeFromNib() { setView(theView); }
};
