#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace ns {

// A view controller: its view is made on first touch of view() by loadView(), followed by
// viewDidLoad(); viewDidAppear() follows each time the view is shown. The view is owned by its Qt
// parent once placed; until then by the controller. Main thread.
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    QWidget *view();
    bool isViewLoaded() const { return !view_.isNull(); }
    // Replaces the view (a controller whose view was made elsewhere).
    void setView(QWidget *view);

    QString title() const { return title_; }
    void setTitle(const QString &title) { title_ = title; }

protected:
    // Makes the view; the base makes an empty widget.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidAppear() {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> view_;
    bool loading_ = false;
    QString title_;
};

} // namespace ns
