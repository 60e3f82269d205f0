#pragma once

#include "foundation/KLColorView.h"
#include "ns/Toolbar.h"
#include "window/KLFileNameItems.h"

#include <QLabel>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class KLColorView;
class KLFileNameToolbarItem;

// The file's icon in a file-name toolbar item: a held press drags the file, Control-click (or
// Command-click in the main window) opens the path menu.
class KLFileNameProxyIcon : public QLabel {
    Q_OBJECT
public:
    explicit KLFileNameProxyIcon(QWidget *parent = nullptr);
    QPointer<KLFileNameToolbarItem> toolbarItem;
    QImage image() const { return image_; }
    void setImage(const QImage &image);
    QImage originalImage() const { return tracker_.originalImage(); }
    bool mouseDownCanMoveWindow() const { return false; }
    bool shouldDelayWindowOrderingForEvent() const { return true; }
    void beginFileDragWithEvent(const QImage &image);
    static QImage darkifyImage(const QImage &image) { return KLDarkifyImage(image); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QImage image_;
    KLProxyPressTracker tracker_;
    QTimer poll_;
};

// The file's name: a drag on it moves the window, a double click zooms it; Control- or Command-click
// opens the path menu.
class KLFileNameLabel : public QLabel {
    Q_OBJECT
public:
    explicit KLFileNameLabel(QWidget *parent = nullptr);
    QPointer<KLFileNameToolbarItem> toolbarItem;
    bool mouseDownCanMoveWindow() const { return false; }
    bool shouldDelayWindowOrderingForEvent() const { return true; }
    int windowMovesStarted = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *) override {}
    void contextMenuEvent(QContextMenuEvent *event) override;
};

// The icon and the label side by side, 4 points apart; its empty space moves the window.
class KLFileNameContainerView : public QWidget {
    Q_OBJECT
public:
    explicit KLFileNameContainerView(QWidget *parent = nullptr);
    bool mouseDownCanMoveWindow() const { return true; }
    static constexpr int Spacing = 4;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// A toolbar item that shows the file behind the window, its icon and its name, built in code; or a
// display name while there is no file. Its width follows the content and the insets. Main thread.
class KLFileNameToolbarItem : public ns::ToolbarItem {
    Q_OBJECT
public:
    explicit KLFileNameToolbarItem(const QString &itemIdentifier);

    QUrl fileURL() const { return fileURL_; }
    void setFileURL(const QUrl &url);
    QString displayName() const { return displayName_; }
    void setDisplayName(const QString &name);
    QMargins contentInsets() const { return insets_; }
    void setContentInsets(const QMargins &insets);

    void updateViews();
    void updateSize();
    // A new menu (the caller owns it).
    QMenu *pathPopupMenu(QWidget *parent);
    void showPathPopupFromView();
    // How often the path menu was asked to show (tests).
    int pathMenusShown = 0;

    KLColorView *backgroundView() const { return backgroundView_; }
    KLFileNameContainerView *containerView() const { return containerView_; }
    KLFileNameProxyIcon *proxyIcon() const { return proxyIcon_; }
    KLFileNameLabel *filenameLabel() const { return filenameLabel_; }
    // The item's width as its width constraint says.
    int width() const { return width_; }

private:
    void setupViews();
    QUrl fileURL_;
    QString displayName_;
    QMargins insets_;
    int width_ = 100;
    QPointer<KLColorView> backgroundView_;
    QPointer<KLFileNameContainerView> containerView_;
    QPointer<KLFileNameProxyIcon> proxyIcon_;
    QPointer<KLFileNameLabel> filenameLabel_;
};
