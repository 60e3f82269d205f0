#pragma once

#include "brushes/GVBrushState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class GVBrushDesignerWindow;
namespace ns {
class Error;
class Menu;
class MenuItem;
} // namespace ns

// The one brush designer of the program: the owner of the brush of every painting tool, restored
// from and saved to the preferences, and of the shown brush `brush`, the one its window edits and
// the paint brush and smudge strokes use. The nine slot brushes are Qt properties (palettes bind
// "paintBrush.brushSize" and the like). Changes are saved 2 s after the last one (coalesced) and at
// quit, so a crash loses at most those two seconds. Created on first use, never destroyed; main
// thread.
class GVBrushDesignerController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *brush READ brushObject NOTIFY brushDidChange)
    Q_PROPERTY(QObject *paintBrush READ paintBrushObject CONSTANT)
    Q_PROPERTY(QObject *cloneBrush READ cloneBrushObject CONSTANT)
    Q_PROPERTY(QObject *burnBrush READ burnBrushObject CONSTANT)
    Q_PROPERTY(QObject *dodgeBrush READ dodgeBrushObject CONSTANT)
    Q_PROPERTY(QObject *smudgeBrush READ smudgeBrushObject CONSTANT)
    Q_PROPERTY(QObject *blurBrush READ blurBrushObject CONSTANT)
    Q_PROPERTY(QObject *sharpenBrush READ sharpenBrushObject CONSTANT)
    Q_PROPERTY(QObject *redEyeBrush READ redEyeBrushObject CONSTANT)
    Q_PROPERTY(QObject *eraseBrush READ eraseBrushObject CONSTANT)

public:
    static const QString BrushDidChangeNotification;       // "GVBrushDidChangeChangeNotification"
    static const QString StrokeColorDidChangeNotification; // "GVStrokeColorDidChangeNotification"

    static GVBrushDesignerController *sharedBrushDesigner();
    static bool sharedBrushDesignerExists();
    // Tests: forgets the shared designer (its brushes are saved first) so the next use reads the
    // preferences again.
    static void resetSharedBrushDesignerForTesting();

    // One slot of the table: tool tag, property name, preference key, title word.
    struct Slot {
        int toolTag;
        const char *property;
        const char *preferenceKey;
        const char *titleWord;
    };
    static const std::vector<Slot> &toolSlots();

    GVBrushStatePtr brush() const { return brush_; }
    void setBrush(const GVBrushStatePtr &brush);
    // The slot brush of a tool tag; none for a tag without one.
    GVBrushStatePtr brushForToolTag(int tag) const;
    GVBrushStatePtr paintBrush() const { return brushForToolTag(26); }
    GVBrushStatePtr cloneBrush() const { return brushForToolTag(30); }
    GVBrushStatePtr burnBrush() const { return brushForToolTag(29); }
    GVBrushStatePtr dodgeBrush() const { return brushForToolTag(28); }
    GVBrushStatePtr smudgeBrush() const { return brushForToolTag(27); }
    GVBrushStatePtr blurBrush() const { return brushForToolTag(37); }
    GVBrushStatePtr sharpenBrush() const { return brushForToolTag(38); }
    GVBrushStatePtr redEyeBrush() const { return brushForToolTag(36); }
    GVBrushStatePtr eraseBrush() const { return brushForToolTag(15); }

    // The tool whose brush shows: the hook's answer (the current document's tool palette), else the
    // preference "selectedToolTag".
    int selectedToolTag() const;
    std::function<int()> selectedToolTagHook;
    // Shows the slot brush of the selected tool; other tools leave the shown brush alone.
    void switchBrushToCurrentlySelectedTool();
    // Shows the slot brush of the tag (the pencil and the selection tools have none: nothing changes).
    void switchBrushToToolTag(int tag);
    // "Brush Designer (Paint)" and so on.
    QString windowTitle() const;

    // The colour the scratch area paints with, kept in "brushDesignerStrokeColor".
    cg::Color drawingColor() const;
    void setDrawingColor(const cg::Color &color);

    // Saves the nine brushes into their preference keys now.
    void saveBrushDefaults();
    // "key: value" lines of the shown brush's stored keys (Copy Brush Settings).
    QString brushSettingsText() const;

    // ---- the window (GVBrushDesignerWindow.cpp) ----
    void showForDocument(QWidget *documentWindow);
    GVBrushDesignerWindow *window() const;
    // The scratch area shows the last stroke with the brush as it is now: the request is coalesced
    // to the next turn of the run loop and acted on only while the window shows.
    void updatePreview();
    // One redraw of the last stroke now, on the scratch area's own thread; while one runs, any
    // number of further requests lead to exactly one more, with the brush as it is then.
    void updatePreviewAsyncVelocity();
    bool drawingInBackground() const { return drawingInBackground_; }
    // Redraws started so far (tests).
    int previewUpdatesStarted() const { return previewUpdatesStarted_; }
    // Reads an image file for the shown brush; a file that does not decode keeps the current image
    // and answers false with the status text "Could not read an image from <path>".
    bool loadImageForBrushWithImageAtPath(const QString &path, QString *status = nullptr);
    // A picture (pasted or dropped) as the brush image, cropped to its content (white margins go).
    bool loadCGImageForBrush(const cg::ImageRef &image);

    // ---- the preset library (GVBrushDesignerController+Presets.cpp) ----
    // The listed presets in order: shipped files, the user's files, the 48 generated round brushes.
    // A file entry holds "brushName" (the display name), "path", "category" and "widePreview" (an
    // image) when present; a generated one is the template with "orviaGenerated", its name and its
    // category "Basic Round".
    const QList<QVariantMap> &brushInfo() const { return brushInfo_; }
    const QStringList &categories() const { return categories_; }
    // Rebuilds both lists (shipped folder, user folder, generated brushes; names made unique).
    void loadBrushes();
    void loadBrushesInFolder(const QString &folder);
    // Lists one preset file; false when it is not a readable brush dictionary.
    bool loadBrushAtPath(const QString &path);
    void loadBasicBrushes();
    static QVariantMap brushTemplate();
    void fixBrushesWithTheSameName();
    // Brings a dictionary older than version 3 up to date (a fresh wide preview, "version" "3"). Only
    // files in the user's brushes folder are rewritten; shipped presets are upgraded in memory.
    QVariantMap updateBrushValues(QVariantMap dictionary, const QString &path);
    QStringList brushNames() const;
    // A new brush of the first listed entry of that name that makes one; none otherwise.
    GVBrushStatePtr brushWithName(const QString &name) const;
    // Loads the preset (a listed name, or a file's own "brushName") into the selected tool's brush.
    bool selectBrushWithName(const QString &name);
    // A new menu of every preset for the slot named (e.g. "paintBrush"): category submenus first.
    ns::Menu *brushMenuForSelector(const QString &selector);
    // The action of each preset entry; with only Alt held a request to delete the preset.
    void brushWasSelected(ns::MenuItem *item, Qt::KeyboardModifiers modifiers);
    bool deleteBrushAtPath(const QString &path);
    // Writes the brush as a new file in the user's brushes folder; its path, or empty on failure.
    QString writeBrushToPresetFolder(const GVBrushStatePtr &brush, QString *reason = nullptr);
    // Saves the shown brush under the name and category (the save sheet's OK): false, with nothing
    // saved, for an empty name; false with the reason when the write fails.
    bool saveShownBrushAsPreset(const QString &name, const QString &category, QString *reason = nullptr,
                                QString *savedPath = nullptr);
    // Shows a file in the desktop's file manager (org.freedesktop.FileManager1.ShowItems over the
    // session bus); tests replace it.
    static std::function<void(const QString &path)> &revealInFileManager();
    // Saves one imported brush as a user preset and lists it; its path, or empty with the reason.
    QString loadPhotoshopBrush(const KLPSBrush &imported, QString *reason = nullptr);
    // Reads a brush set and saves each of its brushes as a user preset (all or nothing for the read).
    bool loadABRBrushesAtPath(const QString &path, ns::Error *error);
    // The save sheet's category completion: the typed text followed by the rest of the first
    // category it starts (ignoring case), else the typed text.
    QString completedCategory(const QString &typed) const;
    // The name the export panel proposes: the brush's name, else "<the user's full name>'s Brush",
    // with the extension.
    static QString exportFileNameForBrush(const GVBrushStatePtr &brush);
    // The account's full name from the password database, else the login name.
    static QString userFullName();
    // Writes the brush (with a wide preview) to the path the user chose; false with the reason when
    // the write fails. The file is not listed.
    bool exportBrushToPath(const GVBrushStatePtr &brush, const QString &path, QString *reason = nullptr);
    // A new 125 × 32 picture of the sample stroke (the brush capped at 30 px).
    cg::ImageRef newWidePreviewForBrush(const GVBrushStatePtr &brush) const;
    // True for a file of the shipped presets (these cannot be deleted).
    static bool isBuiltInPath(const QString &path);
    // The shipped presets' folder ("DefaultBrushes" of the resources); tests may point it elsewhere.
    static QString defaultBrushesFolder();
    static QString userBrushesFolder();
    static void setPresetFoldersForTesting(const QString &shipped, const QString &user);
    // Tests: the answer of the delete confirmation (true: Delete) and the alerts shown.
    std::function<bool(const QString &title, const QString &message)> confirmHook;

signals:
    void brushDidChange();

private:
    GVBrushDesignerController();
    ~GVBrushDesignerController() override;
    QObject *brushObject() const { return brush_.get(); }
    QObject *paintBrushObject() const { return paintBrush().get(); }
    QObject *cloneBrushObject() const { return cloneBrush().get(); }
    QObject *burnBrushObject() const { return burnBrush().get(); }
    QObject *dodgeBrushObject() const { return dodgeBrush().get(); }
    QObject *smudgeBrushObject() const { return smudgeBrush().get(); }
    QObject *blurBrushObject() const { return blurBrush().get(); }
    QObject *sharpenBrushObject() const { return sharpenBrush().get(); }
    QObject *redEyeBrushObject() const { return redEyeBrush().get(); }
    QObject *eraseBrushObject() const { return eraseBrush().get(); }
    void brushAttributeChanged();

    std::vector<GVBrushStatePtr> slotBrushes_;
    GVBrushStatePtr brush_;
    QTimer saveTimer_;
    QPointer<QWidget> window_;
    std::shared_ptr<void> observer_;
    QString lastTitleWord_ = QStringLiteral("Paint");
    bool drawingInBackground_ = false;
    bool needsToRedraw_ = false;
    int previewUpdatesStarted_ = 0;
    QList<QVariantMap> brushInfo_;
    QStringList categories_;
};
