#pragma once

#include "document/GVProgressSheet.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <memory>

class GVDocument;

// The progress indicator of the progress window: determinate between a minimum and a maximum (real
// numbers), or indeterminate; animating while started.
class GVProgressIndicator : public QProgressBar {
    Q_OBJECT
public:
    explicit GVProgressIndicator(QWidget *parent = nullptr);
    void setIndeterminate(bool flag);
    bool isIndeterminate() const { return indeterminate_; }
    void setMinValue(double value);
    void setMaxValue(double value);
    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    void setDoubleValue(double value);
    double doubleValue() const { return value_; }
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }

private:
    void update();
    bool indeterminate_ = false;
    bool animating_ = false;
    double min_ = 0, max_ = 100, value_ = 0;
};

// The progress of one long operation, as a sheet on a document's window or as a free-standing window:
// a label, an indicator and a cancel button. The label, button text and progress may be set from any
// thread; the change reaches the window on the main thread (at once when called there). Updates still
// queued when the controller has been closed or released do nothing. Everything else is main thread.
class GVProgressWindowController : public GVProgressSheet,
                                   public std::enable_shared_from_this<GVProgressWindowController> {
public:
    static std::shared_ptr<GVProgressWindowController> progressWindowController();
    ~GVProgressWindowController() override;

    QDialog *window() const { return window_; }
    GVProgressIndicator *progressIndicator() const { return progressIndicator_; }
    QLabel *label() const { return label_; }
    QPushButton *cancelButton() const { return cancelButton_; }

    void setLabelText(const QString &text);
    void setCancelButtonText(const QString &text);
    void setMaxProgress(double maximum);
    void setCurrentProgress(double progress) override;
    void setMaximum(double maximum) override;
    void setLabel(const QString &label) override { setLabelText(label); }

    void showProgressWindowWithTitle(const QString &title);
    void beginSheetProgressInDocument(GVDocument &document) override;
    void setCancelButtonVisible(bool visible);
    void closeSheetOrWindow() override;
    // The button's action: canceled, the handler, then closing.
    void cancelAction();
    void cancel() override { cancelAction(); }

    std::shared_ptr<GVDocument> weakDocument() const { return weakDocument_.lock(); }
    void setWeakDocument(const std::shared_ptr<GVDocument> &document) { weakDocument_ = document; }

private:
    GVProgressWindowController() = default;
    void loadWindow();
    // Runs the change on the main thread while the controller lives and is not closed.
    void onMain(std::function<void(GVProgressWindowController &)> change);

    QPointer<QDialog> window_;
    QPointer<GVProgressIndicator> progressIndicator_;
    QPointer<QLabel> label_;
    QPointer<QPushButton> cancelButton_;
    std::weak_ptr<GVDocument> weakDocument_;
    std::atomic<bool> finished_{false};
};
