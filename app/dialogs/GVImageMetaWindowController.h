#pragma once

#include "dialogs/GVIMBackgroundView.h"
#include "dialogs/GVIMMapView.h"
#include "dialogs/GVIMTextField.h"
#include "dialogs/GVIMTextView.h"
#include "ns/NotificationCenter.h"
#include "ns/WindowController.h"

#include <QHash>
#include <QListWidget>
#include <QPointF>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

class GVDocument;
class KLColorView;
class GVDocumentResponder;
class QMenu;
namespace ns {
class UndoManager;
}

// The photo position of image properties: none without a "{GPS}" group or without both its
// latitude and longitude; a reference of exactly "S" or "W" negates (a missing one counts as N or E).
std::optional<QPointF> KLCoordinateFromImageProperties(const QVariantMap &properties);

// The metadata window of one image document, "Image Metadata for <name>": a source list of the
// sections General, Camera, IPTC, GPS and Everything beside the section shown. The General and IPTC
// fields that name an entry can be edited; each edit is one undoable change of the document's
// metadata (Undo and Redo in the window act on the document's history), and every field that shows
// the same entry follows at once. GPS shows the position on a map, set by typing the coordinates or
// from the map's context menu. Reset empties the metadata. The document keeps one window; it closes
// with the document. Main thread.
class GVImageMetaWindowController : public ns::WindowController {
    Q_OBJECT
public:
    // The document's window, made and centred on first use.
    static GVImageMetaWindowController *exifControllerForDocument(GVDocument &document);
    // The document's open window, if any.
    static GVImageMetaWindowController *metaWindowForDocument(const GVDocument &document);
    // Installs the document's show and reload hooks (showExifWindow makes or brings forward the
    // window; every replacement of the dictionary reloads it).
    static void install();
    ~GVImageMetaWindowController() override;

    std::shared_ptr<GVDocument> doc() const { return document_.lock(); }
    QString windowTitleForDocumentDisplayName(const QString &displayName) override;
    // A panel about the document: its title names the document but leaves the edited mark to the
    // document's own window.
    bool showsDocumentEditedState() const override { return false; }

    // Loads every section from the dictionary: General, Camera, IPTC, Everything, then the GPS fields.
    void loadMetaDictionary(const QVariantMap &dictionary);
    void documentIsClosing();
    // Stores the selected section in "lastIMSelectedTab", commits a pending edit and closes.
    Q_INVOKABLE void closeUp(QObject *sender = nullptr);
    ns::UndoManager *windowWillReturnUndoManager() const;

    // The position shown: none when the image has no GPS position.
    std::optional<QPointF> gpsCoordinate() const;

    // Commits the text of an editable field (a GVIMTextField or GVIMTextView) to its entries.
    Q_INVOKABLE void textFieldChanged(QObject *field);
    Q_INVOKABLE void gpsFieldDidChange(QObject *sender = nullptr);
    // The map's context menu: remembers the point and answers the menu of "Set Photo Location Here".
    QMenu *mapMenuForPoint(QPointF viewPoint);
    Q_INVOKABLE void setPhotoLocationFromMenu(QObject *sender = nullptr);
    QPointF lastClickedMapLocation() const { return lastClickedLocation_; }
    Q_INVOKABLE void sendFeedBackOnMetaData(QObject *sender = nullptr);
    Q_INVOKABLE void resetImageMetaDictionary(QObject *sender = nullptr);

    // Tags 1, 2, 3 (and 4), 8 select General, Camera, IPTC, GPS; others are logged.
    Q_INVOKABLE void scaleToTag(QObject *sender);
    void scaleToTag(qint64 tag);
    Q_INVOKABLE void bringForward(QObject *sender = nullptr);
    Q_INVOKABLE void sendBackwards(QObject *sender = nullptr);
    // While Ctrl is down each row shows "Ctrl+<n> <title>"; otherwise its plain title.
    void flagsChanged(Qt::KeyboardModifiers modifiers);

    // Prints a dictionary tree to standard output (a diagnostic).
    static void dumpInfo(const QVariantMap &dictionary, const QString &prefix);

    void loadValueInField(QWidget *field, const QStringList &keys, const QVariantMap &dictionary);
    void loadMDSubDictionary(const QVariantMap &dictionary, const QString &group, GVIMBackgroundView *view,
                             const QStringList &keyOrder, bool mustShowKeys, const QString &title);
    void metaDataValueDidChangeNotification(const ns::Notification &notification);

    static QString prettyDateTimeOriginalFromMDDictionary(const QVariantMap &dictionary);
    static QVariant massageValue(const QVariant &value, const QString &keyPath);
    static QString fixExifTitle(const QString &key);
    // The text of an exposure time in seconds: "1/250 (0.0040)", "2 s (2.0000)", "—" for none.
    static QString exposureTimeText(double seconds);
    // A row's value text; none for a value that gets no row.
    static std::optional<QString> textForValue(const QVariant &value, const QString &key);

    static const QStringList &sectionTitles();
    int selectedRow() const;
    void selectRow(int row);
    QString selectedSectionTitle() const;
    GVIMBackgroundView *sectionView(const QString &title) const { return sections_.value(title); }
    QWidget *currentSectionView() const;

    // Views for the tests and the journeys.
    QListWidget *sourceList() const { return sourceList_; }
    const QList<QPointer<QWidget>> &fieldList() const { return fields_; }
    GVIMTextField *authorField() const { return authorField_; }
    GVIMTextField *titleField() const { return titleField_; }
    GVIMTextField *softwareField() const { return softwareField_; }
    GVIMTextView *descriptionField() const { return descriptionField_; }
    GVIMTextView *copyrightField() const { return copyrightField_; }
    GVIMTextField *creationDateField() const { return creationDateField_; }
    GVIMTextField *resolutionField() const { return resolutionField_; }
    GVIMTextField *pixelDimensionsField() const { return pixelDimensionsField_; }
    GVIMTextField *fileSizeField() const { return fileSizeField_; }
    GVIMTextField *depthField() const { return depthField_; }
    GVIMTextField *colorSpaceField() const { return colorSpaceField_; }
    GVIMTextField *creatorField() const { return creatorField_; }
    GVIMTextField *jobTitleField() const { return jobTitleField_; }
    GVIMTextView *keywordsField() const { return keywordsField_; }
    GVIMTextView *phonesField() const { return phonesField_; }
    GVIMTextView *emailsField() const { return emailsField_; }
    GVIMTextView *webField() const { return webField_; }
    GVIMTextField *objectNameField() const { return objectNameField_; }
    GVIMTextField *cityField() const { return cityField_; }
    GVIMTextField *supplementalCategoryField() const { return supplementalCategoryField_; }
    GVIMMapView *mapView() const { return mapView_; }
    GVIMTextField *latitudeField() const { return latitudeField_; }
    GVIMTextField *longitudeField() const { return longitudeField_; }
    QPushButton *resetButton() const { return resetButton_; }
    bool gpsIsSetUp() const { return gpsSetUp_; }
    // The value fields of a section's generated rows, by label text (" ISO Speed Ratings:" → value).
    QList<QPair<QString, QString>> rowsOfSection(const QString &title) const;

protected:
    QWidget *loadWindow() override;
    void windowDidLoad() override;
    void windowWillClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A key of any window: true when it was taken here.
    bool keyEvent(QObject *watched, QEvent *event);

private:
    explicit GVImageMetaWindowController(GVDocument &document);
    void showSection(int row);
    void focusFirstField();
    void loadGeneral(const QVariantMap &dictionary);
    void loadCamera(const QVariantMap &dictionary);
    void loadIPTC(const QVariantMap &dictionary);
    void loadEverything(const QVariantMap &dictionary);
    void refreshDocumentFields();
    void setUpGPS();
    void refreshGPS();
    void showFieldValue(QWidget *field, const QVariant &value);
    void clearGeneratedRows(QWidget *view);
    GVIMTextField *makeValueField(QWidget *parent, QRect frame, bool editable);
    GVIMTextView *makeTextView(QWidget *parent, QRect frame);

    std::weak_ptr<GVDocument> document_;
    std::shared_ptr<GVDocumentResponder> documentResponder_;
    QHash<QString, GVIMBackgroundView *> sections_;
    QList<QPointer<QWidget>> fields_;
    bool gpsSetUp_ = false;
    bool closed_ = false;
    bool reloading_ = false;
    QPointF lastClickedLocation_;
    QSet<QObject *> committing_;
    int resetRightMargin_ = 16;
    QPointer<QObject> keyWatcher_;

    QPointer<QListWidget> sourceList_;
    QPointer<KLColorView> holdingView_;
    QPointer<QScrollArea> everythingScroll_, iptcScroll_;
    QPointer<GVIMBackgroundView> everythingContent_, iptcContent_;
    QPointer<GVIMTextField> creationDateField_, resolutionField_, pixelDimensionsField_, fileSizeField_,
        depthField_, colorSpaceField_, authorField_, titleField_, softwareField_;
    QPointer<GVIMTextView> descriptionField_, copyrightField_;
    QPointer<GVIMTextField> creatorField_, jobTitleField_, cityField_, stateField_, postalCodeField_,
        countryField_, supplementalCategoryField_, objectNameField_;
    QPointer<GVIMTextView> keywordsField_, addressField_, phonesField_, emailsField_, webField_;
    QPointer<GVIMMapView> mapView_;
    QPointer<GVIMTextField> latitudeField_, longitudeField_;
    QPointer<QPushButton> resetButton_;
};
