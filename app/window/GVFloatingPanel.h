#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class KLSimpleBlockAnimation;
class QLabel;

// What the two floating palette windows share: a frameless tool window above the document windows,
// movable by its background, that hides with a fade of its opacity over 0.1 s (the opacity comes
// back to 1 once hidden) or at once. Main thread.
class GVFloatingPanel : public QWidget {
    Q_OBJECT
public:
    explicit GVFloatingPanel(QWidget *parent = nullptr);
    ~GVFloatingPanel() override;

    void orderFront();
    // Fades out, then hides; a second call while fading starts the fade again.
    void orderOut();
    // Hides at once, without the fade.
    void superOrderOut();
    bool isFading() const;
    virtual bool canBecomeKeyWindow() const = 0;
    // The window's title, also shown in its own title field.
    void setTitle(const QString &title);
    QLabel *ibTextTitleField() const { return ibTextTitleField_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    QPointer<QLabel> ibTextTitleField_;

private:
    std::shared_ptr<KLSimpleBlockAnimation> fade_;
};
