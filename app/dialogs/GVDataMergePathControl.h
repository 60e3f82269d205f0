#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QMimeData;
class QPushButton;

// The data-merge palette's file control: the chosen CSV file's name with its icon (the whole path in
// the tool tip), a button that opens the file dialog filtered to CSV text, and a drop area that takes
// the first file of a drop. Main thread.
class GVDataMergePathControl : public QWidget {
public:
    explicit GVDataMergePathControl(QWidget *parent = nullptr);

    QUrl URL() const { return url_; }
    void setURL(const QUrl &url);
    QPushButton *chooseButton() const { return chooseButton_; }
    // The folder the file dialog opens in while no file is chosen (the document's).
    void setStartFolder(const QString &folder) { startFolder_ = folder; }

    // The user chose a file (the URL is set first).
    std::function<void()> action;
    // A drop: answers whether it was taken.
    std::function<bool(const QMimeData &data)> acceptDrop;
    // Replaces the file dialog (tests); answers the chosen path or an empty text.
    static std::function<QString(QWidget *parent)> &openPanelRunner();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void choose();

    QUrl url_;
    QString startFolder_;
    QLabel *iconLabel_ = nullptr;
    QLabel *nameLabel_ = nullptr;
    QPushButton *chooseButton_ = nullptr;
};
