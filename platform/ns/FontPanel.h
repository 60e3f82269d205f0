#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>

class QFontDialog;
class QWidget;

namespace ns {

// The application's shared font panel: a modeless font dialog made on first use. Only its visibility
// is asked for (the palettes hide and bring it back with themselves). Main thread.
class FontPanel : public QObject {
    Q_OBJECT
public:
    static FontPanel *sharedFontPanel();
    static bool sharedFontPanelExists();

    bool isVisible() const;
    void orderFront();
    void orderOut();
    QFont panelFont() const;
    QWidget *window() const;

private:
    FontPanel();
    ~FontPanel() override;
    QPointer<QFontDialog> dialog_;
};

} // namespace ns
