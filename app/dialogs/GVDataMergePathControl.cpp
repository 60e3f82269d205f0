#include "dialogs/GVDataMergePathControl.h"

#include "foundation/KLLocalizedString.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>

GVDataMergePathControl::GVDataMergePathControl(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dataMergePathControl"));
    setAcceptDrops(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    iconLabel_ = new QLabel(this);
    iconLabel_->setFixedSize(16, 16);
    nameLabel_ = new QLabel(KLLocalizedString("Drop a CSV file here"), this);
    nameLabel_->setObjectName(QStringLiteral("dataMergePathName"));
    nameLabel_->setMinimumWidth(60);
    nameLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    chooseButton_ = new QPushButton(KLLocalizedString("Choose…"), this);
    chooseButton_->setObjectName(QStringLiteral("dataMergeChooseButton"));
    layout->addWidget(iconLabel_);
    layout->addWidget(nameLabel_, 1);
    layout->addWidget(chooseButton_);
    connect(chooseButton_, &QPushButton::clicked, this, [this] { choose(); });
}

std::function<QString(QWidget *)> &GVDataMergePathControl::openPanelRunner() {
    static std::function<QString(QWidget *)> runner;
    return runner;
}

void GVDataMergePathControl::setURL(const QUrl &url) {
    url_ = url;
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        nameLabel_->setText(info.fileName());
        setToolTip(info.absoluteFilePath());
        iconLabel_->setPixmap(QFileIconProvider().icon(info).pixmap(16, 16));
    } else {
        nameLabel_->setText(KLLocalizedString("Drop a CSV file here"));
        setToolTip(QString());
        iconLabel_->clear();
    }
}

void GVDataMergePathControl::choose() {
    QString path;
    if (auto &runner = openPanelRunner()) {
        path = runner(this);
    } else {
        QFileDialog dialog(window(), KLLocalizedString("Choose a CSV File"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setMimeTypeFilters({QStringLiteral("text/csv")});
        if (url_.isLocalFile())
            dialog.setDirectory(QFileInfo(url_.toLocalFile()).absolutePath());
        else if (!startFolder_.isEmpty())
            dialog.setDirectory(startFolder_);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (path.isEmpty()) return;
    setURL(QUrl::fromLocalFile(path));
    if (action) action();
}

void GVDataMergePathControl::dragEnterEvent(QDragEnterEvent *event) {
    const QMimeData *data = event->mimeData();
    bool hasFile = false;
    if (data && data->hasUrls())
        for (const QUrl &url : data->urls())
            hasFile = hasFile || url.isLocalFile();
    if (hasFile)
        event->acceptProposedAction();
    else
        event->ignore();
}

void GVDataMergePathControl::dropEvent(QDropEvent *event) {
    const QMimeData *data = event->mimeData();
    if (data && acceptDrop && acceptDrop(*data))
        event->acceptProposedAction();
    else
        event->ignore();
}
