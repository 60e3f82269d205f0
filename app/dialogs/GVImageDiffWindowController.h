#pragma once

#include "canvas/KLScrollView.h"
#include "ci/CIImage.h"
#include "dialogs/KLImageDiffView.h"
#include "foundation/KLDoubleActionSlider.h"
#include "ns/Button.h"
#include "ns/SegmentedControl.h"
#include "ns/Toolbar.h"
#include "ns/WindowController.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

namespace ns {
class Document;
} // namespace ns

// A window that compares two images with a KLImageDiffView: A, B, the differences, a split view or
// both side by side, chosen with the segmented control in the toolbar (or its menu form, the
// toolbar's context menu), the four buttons below the view or the keys a, b, d, s, o, g and space;
// zoomed with the slider, the two buttons and the scale field. Both images are padded with
// transparency to the union of their extents. Each window stands alone, kept alive by the open-object
// list until it closes; it never changes its images. Main thread.
class GVImageDiffWindowController : public ns::WindowController,
                                    public KLImageDiffViewDelegate,
                                    public ns::ToolbarDelegate {
    Q_OBJECT
public:
    ~GVImageDiffWindowController() override;

    // Reads both files; when both are images, opens their comparison and answers its controller.
    // Otherwise logs "Can't read image at URL <url>" (A's when A failed, else B's) and answers null.
    static GVImageDiffWindowController *imageDiffWithURLA(const QUrl &urlA, const QUrl &urlB);
    // Decodes both (data that does not decode logs "Can't read image data A" or "… B" and counts as
    // missing), prints the differences of their property dictionaries to standard output and opens
    // the comparison.
    static GVImageDiffWindowController *imageDiffWithImageDataA(const QByteArray &dataA,
                                                                const QByteArray &dataB);
    // Opens the comparison of two images (a missing one is an empty, transparent side).
    static GVImageDiffWindowController *imageDiffWithImageA(const ci::CIImagePtr &a, const ci::CIImagePtr &b);

    // "Compare Two Front Windows": the composites of the first two image documents in the list, A
    // then B. With fewer than two documents in all it logs "Not enough open documents to compare
    // with"; with fewer than two image documents it does nothing. Answers the window opened, if any.
    static GVImageDiffWindowController *
    compareTwoFrontDocuments(const std::vector<std::shared_ptr<ns::Document>> &documents);
    // True when the list holds at least two image documents.
    static bool canCompareTwoFrontDocuments(const std::vector<std::shared_ptr<ns::Document>> &documents);
    // The same over the application's open documents, in the document controller's order.
    static GVImageDiffWindowController *compareTwoFrontWindows();
    static bool canCompareTwoFrontWindows();
    // The title of the command ("Compare Two Front Windows", localised).
    static QString compareTwoFrontWindowsTitle();
    // Adds "Compare Two Front Windows" to the command bar through `add` (the command bar's own
    // registration: a title, what running the entry does and whether it is enabled, both for the
    // responder the bar was opened for, which this entry does not need). The command bar's
    // installation at launch calls it.
    using CommandEntryAdder =
        std::function<void(const QString &title, std::function<void(QObject *responder)> action,
                           std::function<bool(QObject *responder)> validation)>;
    static void installABHelpers(const CommandEntryAdder &add);

    // ---- views (tests)
    KLImageDiffView *diffView() const { return diffView_; }
    KLScrollView *scrollView() const { return scrollView_; }
    ns::Toolbar *windowToolbar() const { return windowToolbar_; }
    ns::SegmentedControl *toolbarPaletteSegmentedControl() const { return toolbarPaletteSegmentedControl_; }
    QWidget *toolbarPaletteSegmentedSwitcherView() const { return toolbarPaletteSegmentedSwitcherView_; }
    ns::Button *drawImageAButton() const { return drawImageAButton_; }
    ns::Button *drawImageBButton() const { return drawImageBButton_; }
    ns::Button *drawImageDiffButton() const { return drawImageDiffButton_; }
    ns::Button *drawImageSplitButton() const { return drawImageSplitButton_; }
    KLDoubleActionSlider *scaleSlider() const { return scaleSlider_; }
    ns::Button *scaleInButton() const { return scaleInButton_; }
    ns::Button *scaleOutButton() const { return scaleOutButton_; }
    QLabel *scaleTextField() const { return scaleTextField_; }
    ci::CIImagePtr imageA() const { return imageA_; }
    ci::CIImagePtr imageB() const { return imageB_; }
    QRectF unionImageBounds() const { return unionImageBounds_; }
    ns::ToolbarItem *toolbarItemWithIdentifier(const QString &identifier) const {
        return toolbarItems_.value(identifier);
    }

    // ---- canvas and comparison delegate
    std::optional<QRectF> pixelBoundsForCICanvas(KLCICanvas *canvas) override;
    void imageDiffViewDidChangeDrawModeTo(KLImageDiffView *view, int mode) override;

    // ---- toolbar delegate
    ns::ToolbarItem *itemForItemIdentifier(ns::Toolbar *toolbar, const QString &identifier,
                                           bool willBeInserted) override;
    QStringList defaultItemIdentifiers(ns::Toolbar *toolbar) override;
    QStringList allowedItemIdentifiers(ns::Toolbar *toolbar) override {
        return defaultItemIdentifiers(toolbar);
    }
    QStringList selectableItemIdentifiers(ns::Toolbar *) override { return {}; }
    void loadToolbar();
    // The toolbar item's menu form, as the toolbar's context menu shows it.
    void showToolbarMenuForm(const QPoint &globalPosition);

    static inline const QString ToolbarIdentifier = QStringLiteral("GVWindowControllerToolbar");
    static inline const QString ImageViewOptionsIdentifier = QStringLiteral("Image View Options");

protected:
    QWidget *loadWindow() override;
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    GVImageDiffWindowController();
    ns::Button *makeModeButton(QWidget *parent, const QString &title, int tag, const QString &toolTip);

    QPointer<KLScrollView> scrollView_;
    QPointer<KLImageDiffView> diffView_;
    ci::CIImagePtr imageA_, imageB_;
    QPointer<ns::Button> drawImageAButton_, drawImageBButton_, drawImageDiffButton_, drawImageSplitButton_;
    QHash<QString, ns::ToolbarItem *> toolbarItems_;
    QPointer<ns::Toolbar> windowToolbar_;
    QPointer<QWidget> toolbarPaletteSegmentedSwitcherView_;
    QPointer<ns::SegmentedControl> toolbarPaletteSegmentedControl_;
    QPointer<KLDoubleActionSlider> scaleSlider_;
    QPointer<ns::Button> scaleInButton_, scaleOutButton_;
    QPointer<QLabel> scaleTextField_;
    QRectF unionImageBounds_;
};
