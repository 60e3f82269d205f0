#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QListWidgetItem;

// The start window: shown when no image is open. A frameless, translucent, movable window titled
// "Orvia" with the recent documents (thumbnails made in the background, each delivered to the row of
// its own file), "Open" and "New Image". Opening any document closes it. Main thread.
class GVStartWindow : public QWidget {
    Q_OBJECT
public:
    static void openWelcomeWindow();
    static void closeWelcomeWindow();
    static GVStartWindow *currentWindow();

    // The recent documents: the document controller's list, then those stored by earlier runs
    // ("com.kestrelloom.Orvia.RecentDocuments.plist" beside the defaults file), existing files only.
    static QStringList recentDocumentPaths();
    static void saveRecentDocuments();
    // Forgets every recent document, those of earlier runs too (File > Open Recent > Clear Menu).
    static void clearRecentDocuments();
    static QString recentDocumentsFilePath();

    QListWidget *list() const { return list_; }
    void openItem(QListWidgetItem *item);
    // Rebuilds the list; thumbnails still being made go to the rows of their files.
    void reloadRecentDocuments();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    GVStartWindow();
    void thumbnailFinished(const QString &path, const QImage &image);

    QListWidget *list_;
    QPoint dragOffset_;
};
