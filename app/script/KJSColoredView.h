#pragma once

#include <QColor>
#include <QWidget>
#include <mutex>

// A view that fills itself with one colour. Setting the colour does not ask for a redraw; the next
// drawing uses it. The colour may be read and set from any thread.
class KJSColoredView : public QWidget {
    Q_OBJECT
public:
    explicit KJSColoredView(QWidget *parent = nullptr);

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    mutable std::mutex mutex_;
    QColor backgroundColor_;
};
