#pragma once

#include "foundation/GVDropButtonDelegate.h"
#include "ns/Button.h"

#include <QWidget>

// A plain tinted icon button (the buttons under the layers list): grey at rest, white 0.6 when
// disabled, the accent while pressed inside; no background. Drops go to the drop delegate.
// Main thread.
class GVTemplateImageButton : public ns::Button {
    Q_OBJECT
public:
    explicit GVTemplateImageButton(QWidget *parent = nullptr);

    GVDropButtonDelegate *dropDelegate() const { return dropDelegate_; }
    void setDropDelegate(GVDropButtonDelegate *delegate) { dropDelegate_ = delegate; }
    bool klMouseIsDown() const { return klMouseIsDown_; }

    // An empty hook for subclasses.
    virtual void registerForNotifications() {}
    // Once configured: a button with a menu sends its action (and opens its menu) on the press.
    void awakeFromNib();

    QImage regularImage() const;
    QImage disabledImage() const;
    QImage mouseDownImage() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    GVDropButtonDelegate *dropDelegate_ = nullptr;
    bool klMouseIsDown_ = false;
};

// A tinted, faded icon that is not a control. The style is the tag when it is not 0, else
// `templateDrawStyle`: 2 draws at half opacity, 1 faintly (0.15 dark, 0.1 light), others fully.
// The image must be a named image. Main thread.
class GVTemplateImageView : public QWidget {
    Q_OBJECT
public:
    explicit GVTemplateImageView(QWidget *parent = nullptr);

    QString imageName() const { return imageName_; }
    void setImageName(const QString &name);
    qint64 tag() const { return tag_; }
    void setTag(qint64 tag);
    qint64 templateDrawStyle() const { return templateDrawStyle_; }
    void setTemplateDrawStyle(qint64 style);

    QImage regularImage() const;
    // The opacity the icon is drawn at.
    double drawOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString imageName_;
    qint64 tag_ = 0;
    qint64 templateDrawStyle_ = 0;
};
