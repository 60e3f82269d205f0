#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <map>
#include <vector>

class GVPaletteStackViewItemController;

// A vertical column of named, collapsible sections, laid out from the top (the view is flipped).
// The stack keeps one section per name for its whole life, so a section closed and dropped by a
// rebuild comes back closed; nothing of it is saved. The palette rebuilds it when the dot-joined
// names it needs differ from identifierString: beginChangeTransaction, removeViews, addView for each
// section, commitChangeTransaction. Main thread.
class GVPaletteStackView : public QWidget {
    Q_OBJECT
public:
    explicit GVPaletteStackView(QWidget *parent = nullptr);

    void addView(QWidget *view, const QString &name);
    void removeViews();
    void beginChangeTransaction() { inChangeTransaction_ = true; }
    void commitChangeTransaction();
    bool inChangeTransaction() const { return inChangeTransaction_; }
    // Lays the sections out at once.
    void reloadViews();
    // Lays the sections out with an animation (2 s while Shift is held).
    void stackItemDidToggle(GVPaletteStackViewItemController *item);
    GVPaletteStackViewItemController *itemControllerForView(QWidget *view) const;

    // The names added since the last removeViews joined by "."; empty (nil) after removeViews.
    QString identifierString() const { return identifierString_; }
    double spacing() const { return spacing_; }
    void setSpacing(double spacing) { spacing_ = spacing; }
    const std::vector<GVPaletteStackViewItemController *> &itemControllers() const {
        return itemControllers_;
    }
    const std::map<QString, GVPaletteStackViewItemController *> &itemControllersByName() const {
        return itemControllersByName_;
    }
    bool isFlipped() const { return true; }

private:
    std::vector<GVPaletteStackViewItemController *> itemControllers_;
    std::map<QString, GVPaletteStackViewItemController *> itemControllersByName_;
    QString identifierString_;
    double spacing_ = 0;
    bool inChangeTransaction_ = false;
};

// The scroll view around a palette stack: small vertical scroller; a vertical wheel also reaches the
// views around it.
class GVPaletteStackViewScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit GVPaletteStackViewScrollView(QWidget *parent = nullptr);
    void awakeFromNib();

protected:
    void wheelEvent(QWheelEvent *event) override;
};
