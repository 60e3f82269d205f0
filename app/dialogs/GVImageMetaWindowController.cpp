/*
 * Shows a document's image properties in a window of five sections and writes edits back to the
 * document. The properties flow in through loadMetaDictionary, which fills fixed fields, generates
 * read-only rows for the remaining entries and records the fields that show an entry in fields_,
 * each with the key path it stands for. A committed edit goes out through textFieldChanged or
 * gpsFieldDidChange to the document, whose change notifications then bring the fields showing that
 * key path up to date. The document is held weakly, so the code asks for it anew before use. A
 * window is made and registered by exifControllerForDocument and ends in closeUp, after which
 * closed_ turns further loading and editing away.
 */
#include "dialogs/GVImageMetaWindowController.h"

#include "dialogs/GVImageMetaKeys.h"
#include "document/GVDocument.h"
#include "document/GVImageMetaValues.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/GVUnits.h"
#include "foundation/KLColorView.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSMenuAdditions.h"
#include "foundation/KLNSViewAdditions.h"
#include "io/ImageProperties.h"
#include "ns/Document.h"
#include "ns/Formatter.h"
#include "ns/Responder.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "ns/Window.h"
#include "shell/GVFeedbackWindowController.h"
#include "shell/KLColorView+Themes.h"
#include "window/GVDocumentResponder.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Holds the untranslated section title rather than a row number, so the choice survives a change
// of language. closeUp writes it and windowDidLoad reads it.
const QString LastSelectedTabKey = QStringLiteral("lastIMSelectedTab");

// The window's geometry (points): the source list on the left, the section beside it, the buttons
// below.
constexpr int WindowWidth = 660;
constexpr int WindowHeight = 480;
constexpr int SourceListWidth = 112;
constexpr int SourceRowWidth = 96;
constexpr int SourceRowHeight = 24;
constexpr int ButtonBarHeight = 44;
constexpr int ResetButtonWidth = 130;
constexpr int ResetButtonWidthGerman = 245;
// The prototypes of the generated rows: a section title, a row's label and its value.
const QRect TitlePrototype(0, 0, 150, 20);
const QRect LabelPrototype(8, 0, 170, 20);
// The left edge follows from the label's: 8 + 170 = 178, and 8 points of gap give 186. Fixed rows
// and generated rows both take their columns from these two rectangles, so moving one moves both
// kinds.
const QRect ValuePrototype(186, 0, 330, 20);
// A fixed row's field is 22 points high, which leaves 4 points between rows. Generated rows do not
// use this step: they advance by the label's height plus 4, which is 24.
constexpr int RowStep = 26;
constexpr int TextViewHeight = 48;
constexpr int SectionTop = 14;

// Marks the widgets made by loadMDSubDictionary. clearGeneratedRows deletes by this mark and
// rowsOfSection reads by it, so a generated widget without it would stay behind at the next
// reload.
const char *const GeneratedRowProperty = "gvimGeneratedRow";

ns::UserDefaults &prefs() {
    return ns::UserDefaults::standardUserDefaults();
}

// At most one window per document, keyed by the document's address, which is compared but not
// dereferenced here. The QPointer turns null by itself when a controller is destroyed, so a
// leftover entry reads as "no window" until closeUp sweeps it out.
QHash<const GVDocument *, QPointer<GVImageMetaWindowController>> &windows() {
    static QHash<const GVDocument *, QPointer<GVImageMetaWindowController>> map;
    return map;
}

QString joinedList(const QVariantList &list) {
    QStringList texts;
    for (const QVariant &item : list)
        texts << item.toString();
    return texts.join(QStringLiteral(", "));
}

// The text a field shows for a stored value: a list joined by ", ", nothing as the empty text.
QString fieldText(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return QString();
    // Both list types are joined alike: the keywords "sea" and "sky" show as "sea, sky". The
    // commit path sends the field's whole text to the document as one string, not as a list.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return joinedList(value.toList());
    return value.toString();
}

// Descends one dictionary per part of the path: "{IPTC}.CreatorContactInfo.CiAdrCity" takes three
// steps. A missing key gives an invalid value, and so does a path that tries to go on below
// something that is not a dictionary.
QVariant valueAtPath(const QVariantMap &dictionary, const QString &keyPath) {
    QVariant current = dictionary;
    for (const QString &key : keyPath.split(QLatin1Char('.'))) {
        // Tested before each step and not after the last, since the final value may be of any type
        // while everything above it has to be a dictionary.
        if (current.typeId() != QMetaType::QVariantMap) return QVariant();
        current = current.toMap().value(key);
    }
    return current;
}

// Booleans count as numbers here, so textForValue has to pick them out itself before it falls back
// to the plain text form.
bool isNumber(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isFloat(const QVariant &value) {
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

QString exifPath(const char *key) {
    return GVIMKey::path(io::kPropertyExifDictionary, QLatin1String(key));
}

// The groups of the Everything section with their titles, in order.
const QList<QPair<QString, QString>> &everythingGroups() {
    // The order of this list is the order of the groups on screen. A group the image lacks adds
    // neither a title nor a row, so listing one costs nothing when it is absent.
    static const QList<QPair<QString, QString>> groups{
        {io::kPropertyTIFFDictionary, QStringLiteral("TIFF")},
        {io::kPropertyPNGDictionary, QStringLiteral("PNG")},
        {io::kPropertyJFIFDictionary, QStringLiteral("JPEG")},
        {io::kPropertyExifDictionary, QStringLiteral("EXIF")},
        {io::kPropertyExifAuxDictionary, QStringLiteral("Exif Aux")},
        {io::kPropertyIPTCDictionary, QStringLiteral("IPTC")},
        {io::kPropertyGIFDictionary, QStringLiteral("GIF")},
        {io::kPropertyGPSDictionary, QStringLiteral("GPS")},
        {io::kPropertyRawDictionary, QStringLiteral("RAW")},
        {io::kPropertyCIFFDictionary, QStringLiteral("CIFF")},
        {io::kPropertyMakerCanonDictionary, QStringLiteral("Canon")},
        {io::kPropertyMakerNikonDictionary, QStringLiteral("Nikon")},
        {io::kPropertyMakerMinoltaDictionary, QStringLiteral("Minolta")},
        {io::kPropertyMakerFujiDictionary, QStringLiteral("Fuji")},
        {io::kPropertyMakerOlympusDictionary, QStringLiteral("Olympus")},
        {io::kPropertyMakerPentaxDictionary, QStringLiteral("Pentax")},
        {io::kProperty8BIMDictionary, QStringLiteral("Adobe")},
        {io::kPropertyDNGDictionary, QStringLiteral("DNG")},
        {io::kPropertyOpenEXRDictionary, QStringLiteral("Open EXR")},
        {io::kPropertyMakerAppleDictionary, QStringLiteral("Apple")},
    };
    return groups;
}

// These rows appear even when the image has no such entry, with an empty value. The order written
// here does not reach the screen: loadMDSubDictionary sorts the keys, so ApertureValue comes
// first.
const QStringList &cameraKeys() {
    static const QStringList keys{QStringLiteral("LensMake"),          QStringLiteral("LensModel"),
                                  QStringLiteral("ISOSpeedRatings"),   QStringLiteral("ExposureTime"),
                                  QStringLiteral("ExposureMode"),      QStringLiteral("ExposureIndex"),
                                  QStringLiteral("ExposureBiasValue"), QStringLiteral("ExposureProgram"),
                                  QStringLiteral("BrightnessValue"),   QStringLiteral("ApertureValue")};
    return keys;
}

// The text is the lookup key for the translation as well as the English wording, so callers pass
// the untranslated string. The parent owns the label.
QLabel *staticLabel(QWidget *parent, const QString &text, QRect frame) {
    auto *label = new QLabel(KLLocalizedString(text), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(frame);
    return label;
}

// Sees the keys of every window (the Ctrl key, Undo and Redo reach the focused field first) and hands
// them to its controller; a filter of its own, so that the controller's window filter sees only its
// window's events.
class KeyWatcher : public QObject {
public:
    KeyWatcher(std::function<bool(QObject *, QEvent *)> handler, QObject *parent)
        : QObject(parent), handler_(std::move(handler)) {}

protected:
    // Installed on the application object, so it runs ahead of the receiving widget for events
    // throughout the program. Anything but a key press or release is let through at once, and
    // answering true would keep the event from its receiver.
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        return handler_(watched, event);
    }

private:
    std::function<bool(QObject *, QEvent *)> handler_;
};

} // namespace

// The answer is a point with latitude in x and longitude in y, an order the map and document calls
// below rely on. It is empty unless both values are present, numeric and finite; one coordinate
// alone is not a location.
std::optional<QPointF> KLCoordinateFromImageProperties(const QVariantMap &properties) {
    const QVariant group = properties.value(io::kPropertyGPSDictionary);
    if (group.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap gps = group.toMap();
    const QVariant lat = gps.value(io::kPropertyGPSLatitude), lon = gps.value(io::kPropertyGPSLongitude);
    if (!lat.isValid() || !lon.isValid()) return std::nullopt;
    bool latOK = false, lonOK = false;
    double latitude = lat.toDouble(&latOK), longitude = lon.toDouble(&lonOK);
    // The finite test is separate because the text "nan" or "inf" converts to a double without an
    // error.
    if (!latOK || !lonOK || !std::isfinite(latitude) || !std::isfinite(longitude)) return std::nullopt;
    // The hemisphere letter carries the sign: 33.5 with "S" becomes -33.5, and 70.25 with "W"
    // becomes -70.25. With another letter or none, the number stays as stored.
    if (gps.value(io::kPropertyGPSLatitudeRef).toString() == QLatin1String("S")) latitude = -latitude;
    if (gps.value(io::kPropertyGPSLongitudeRef).toString() == QLatin1String("W")) longitude = -longitude;
    return QPointF(latitude, longitude);
}

// ---- Making and finding ----

GVImageMetaWindowController::GVImageMetaWindowController(GVDocument &document)
    : document_(document.sharedDocument()) {}

// Repeats two steps of closeUp for a controller that is destroyed without having been closed. The
// observers and the key handler capture this, so they may not outlive it.
GVImageMetaWindowController::~GVImageMetaWindowController() {
    if (keyWatcher_) qApp->removeEventFilter(keyWatcher_);
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

GVImageMetaWindowController *GVImageMetaWindowController::metaWindowForDocument(const GVDocument &document) {
    return windows().value(&document);
}

// Answers the existing window when there is one, so asking twice does not open a second. A new
// controller goes into the table and the open-object list before its window is asked for; closeUp
// takes it out of both.
GVImageMetaWindowController *GVImageMetaWindowController::exifControllerForDocument(GVDocument &document) {
    if (GVImageMetaWindowController *existing = metaWindowForDocument(document)) return existing;
    auto *controller = new GVImageMetaWindowController(document);
    windows().insert(&document, controller);
    GVAddOpenObject(controller);
    QWidget *window = controller->window();
    // Centred on the screen of the document's window.
    const QRectF area = ns::screenVisibleFrame(window);
    // With a 1920 × 1080 area at the origin and a 660 × 480 window the corner lands at (630, 300).
    // Without a screen area the window keeps the place it has.
    if (!area.isEmpty())
        window->move(int(area.center().x() - window->width() / 2.0),
                     int(area.center().y() - window->height() / 2.0));
    return controller;
}

// Connects the document class to this window through two hooks, so a document can show or refresh
// its metadata window without knowing this class.
void GVImageMetaWindowController::install() {
    GVDocument::setShowExifWindowHook([](GVDocument &document) {
        GVImageMetaWindowController *controller = exifControllerForDocument(document);
        controller->showWindow();
    });
    // Uses the lookup that creates nothing: a reload concerns a window that is already open and
    // must not bring one up.
    GVDocument::setReloadExifWindowHook([](GVDocument &document) {
        if (GVImageMetaWindowController *controller = metaWindowForDocument(document))
            controller->loadMetaDictionary(document.exifDictionary());
    });
}

// ---- The window ----

const QStringList &GVImageMetaWindowController::sectionTitles() {
    // A title's position is its row number throughout, and the untranslated title is the key into
    // sections_, the start of the section view's object name and the value saved in the
    // preferences. Renaming one therefore means changing each lookup by that text too; translation
    // happens only when a title is displayed.
    static const QStringList titles{QStringLiteral("General"), QStringLiteral("Camera"),
                                    QStringLiteral("IPTC"), QStringLiteral("GPS"),
                                    QStringLiteral("Everything")};
    return titles;
}

GVIMTextField *GVImageMetaWindowController::makeValueField(QWidget *parent, QRect frame, bool editable) {
    auto *field = new GVIMTextField(parent);
    field->setGeometry(frame);
    field->setEditable(editable);
    field->setSelectable(true);
    // A read-only field looks like a label but its text can still be selected. Click focus keeps
    // it out of the Tab order, so Tab moves between the editable fields.
    if (!editable) {
        field->setBezeled(false);
        field->setDrawsBackground(false);
        field->setFocusPolicy(Qt::ClickFocus);
    }
    return field;
}

GVIMTextView *GVImageMetaWindowController::makeTextView(QWidget *parent, QRect frame) {
    auto *view = new GVIMTextView(parent);
    view->setGeometry(frame);
    return view;
}

// Builds the widgets with fixed positions and leaves them without values; windowDidLoad fills
// them. There is no layout manager, so the sums used here for the section area, the scroll views,
// the map and the buttons return in eventFilter and have to be changed in both places.
QWidget *GVImageMetaWindowController::loadWindow() {
    auto document = document_.lock();
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("GVImageMetaWindowController"));
    // Closing must not delete the widget, because the controller still uses it in closeUp to
    // commit the focused field and to detach the document.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(WindowWidth, WindowHeight);
    window->setMinimumSize(WindowWidth, 360);

    sourceList_ = new QListWidget(window);
    sourceList_->setObjectName(QStringLiteral("sourceList"));
    sourceList_->setGeometry(0, 0, SourceListWidth, WindowHeight);
    sourceList_->setFrameShape(QFrame::NoFrame);
    sourceList_->setSelectionMode(QAbstractItemView::SingleSelection);
    sourceList_->setFocusPolicy(Qt::StrongFocus);
    for (const QString &title : sectionTitles()) {
        auto *item = new QListWidgetItem(KLLocalizedString(title), sourceList_);
        item->setData(Qt::UserRole, title);
        item->setSizeHint(QSize(SourceRowWidth, SourceRowHeight));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }

    holdingView_ = new KLColorView(window);
    holdingView_->setObjectName(QStringLiteral("holdingView"));
    // With the default size this is 548 × 436 at x = 112: 660 less the list's 112, and 480 less
    // the button bar's 44.
    const QRect holding(SourceListWidth, 0, WindowWidth - SourceListWidth, WindowHeight - ButtonBarHeight);
    holdingView_->setGeometry(holding);

    // The section views lie on top of one another, all hidden at first, and showSection makes one
    // of them visible. Registering the view in sections_ is what lets a row find it.
    auto makeSection = [this](const QString &title) {
        auto *view = new GVIMBackgroundView(holdingView_);
        view->setObjectName(title + QStringLiteral("Section"));
        view->setGeometry(holdingView_->rect());
        view->hide();
        sections_.insert(title, view);
        return view;
    };
    // With the default size this is 548 - 186 - 20 = 342 points, leaving a margin of 20 on the
    // right.
    const int valueWidth = holding.width() - ValuePrototype.x() - 20;
    auto rowFrame = [valueWidth](int y, int height = 22) {
        return QRect(ValuePrototype.x(), y, valueWidth, height);
    };
    auto labelFrame = [](int y) { return QRect(LabelPrototype.x(), y, LabelPrototype.width(), 22); };

    // General: what the document says of itself, then the editable entries.
    GVIMBackgroundView *general = makeSection(QStringLiteral("General"));
    // A running position that the two helpers below capture by reference and move on, so the order
    // of the calls is the order on screen.
    int y = SectionTop;
    auto generalRow = [&](const char *label, bool editable) {
        staticLabel(general, QString::fromUtf8(label), labelFrame(y));
        GVIMTextField *field = makeValueField(general, rowFrame(y), editable);
        y += RowStep;
        return field;
    };
    auto generalTextView = [&](const char *label) {
        staticLabel(general, QString::fromUtf8(label), labelFrame(y));
        GVIMTextView *view = makeTextView(general, rowFrame(y, TextViewHeight));
        // A text view takes 48 points and 6 of gap, so the next row starts 54 further down.
        y += TextViewHeight + 6;
        return view;
    };
    creationDateField_ = generalRow("Created:", false);
    resolutionField_ = generalRow("Resolution:", false);
    pixelDimensionsField_ = generalRow("Dimensions:", false);
    fileSizeField_ = generalRow("Saved Size:", false);
    depthField_ = generalRow("Depth:", false);
    colorSpaceField_ = generalRow("Color Space:", false);
    // Extra space between what the document reports and what can be edited. Six rows from 14 end
    // at 170, so the Title row starts at 176.
    y += 6;
    titleField_ = generalRow("Title:", true);
    authorField_ = generalRow("Author:", true);
    descriptionField_ = generalTextView("Description:");
    softwareField_ = generalRow("Software:", true);
    copyrightField_ = generalTextView("Copyright:");
    titleField_->setObjectName(QStringLiteral("titleField"));
    authorField_->setObjectName(QStringLiteral("authorField"));
    descriptionField_->setObjectName(QStringLiteral("descriptionField"));
    softwareField_->setObjectName(QStringLiteral("softwareField"));
    copyrightField_->setObjectName(QStringLiteral("copyrightField"));

    // Camera: rows generated from the EXIF entries.
    makeSection(QStringLiteral("Camera"));

    // IPTC: the creator and the object, in a scroll view.
    GVIMBackgroundView *iptc = makeSection(QStringLiteral("IPTC"));
    iptcScroll_ = new QScrollArea(iptc);
    iptcScroll_->setGeometry(iptc->rect());
    iptcScroll_->setFrameShape(QFrame::NoFrame);
    iptcScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent, since setWidget below hands it to the scroll area, which then owns
    // it.
    iptcContent_ = new GVIMBackgroundView;
    iptcContent_->setObjectName(QStringLiteral("iptcContent"));
    {
        GVIMBackgroundView *content = iptcContent_;
        // Leaves 16 points for the vertical scroll bar, as sideways scrolling is switched off: 548
        // - 16 = 532, and the fields become 532 - 186 - 20 = 326 wide.
        const int width = holding.width() - 16;
        const int fieldWidth = width - ValuePrototype.x() - 20;
        int iy = SectionTop;
        auto row = [&](const char *label) {
            staticLabel(content, QString::fromUtf8(label), labelFrame(iy));
            GVIMTextField *field =
                makeValueField(content, QRect(ValuePrototype.x(), iy, fieldWidth, 22), true);
            iy += RowStep;
            return field;
        };
        auto view = [&](const char *label, int height = TextViewHeight) {
            staticLabel(content, QString::fromUtf8(label), labelFrame(iy));
            GVIMTextView *v = makeTextView(content, QRect(ValuePrototype.x(), iy, fieldWidth, height));
            iy += height + 6;
            return v;
        };
        creatorField_ = row("Creator:");
        jobTitleField_ = row("Creator's Job Title:");
        addressField_ = view("Address:");
        cityField_ = row("City:");
        stateField_ = row("State/Province:");
        postalCodeField_ = row("Postal Code:");
        countryField_ = row("Country:");
        phonesField_ = view("Phones:", 36);
        emailsField_ = view("E-mails:", 36);
        webField_ = view("Websites:", 36);
        keywordsField_ = view("Keywords:");
        supplementalCategoryField_ = row("Supplemental Category:");
        objectNameField_ = row("Object Name:");
        phonesField_->setDetection(GVIMTextView::Detection::Numbers);
        emailsField_->setDetection(GVIMTextView::Detection::Links);
        webField_->setDetection(GVIMTextView::Detection::Links);
        creatorField_->setObjectName(QStringLiteral("creatorField"));
        keywordsField_->setObjectName(QStringLiteral("keywordsField"));
        objectNameField_->setObjectName(QStringLiteral("objectNameField"));
        // The scroll area takes its range from the content's own size, and without a layout
        // nothing else sets it. It has to follow the last row, because only then is the final
        // position known.
        content->resize(width, iy + 20);
    }
    iptcScroll_->setWidget(iptcContent_);

    // GPS: the coordinates above the map.
    GVIMBackgroundView *gps = makeSection(QStringLiteral("GPS"));
    {
        staticLabel(gps, QStringLiteral("Latitude:"), QRect(0, SectionTop, 70, 22));
        latitudeField_ = makeValueField(gps, QRect(76, SectionTop, 110, 22), true);
        staticLabel(gps, QStringLiteral("Longitude:"), QRect(190, SectionTop, 76, 22));
        longitudeField_ = makeValueField(gps, QRect(272, SectionTop, 110, 22), true);
        latitudeField_->setObjectName(QStringLiteral("latitudeField"));
        longitudeField_->setObjectName(QStringLiteral("longitudeField"));
        auto *openInMaps = new QPushButton(KLLocalizedString("Open in Maps"), gps);
        openInMaps->setObjectName(QStringLiteral("openInMapsButton"));
        openInMaps->setGeometry(holding.width() - 130, SectionTop - 1, 114, 26);
        // Reads the coordinate at the time of the click and does nothing without one. The numbers
        // are written with a full stop as decimal point whatever the user's language, because the
        // comma separates the two: "geo:-33.500000,151.250000".
        connect(openInMaps, &QPushButton::clicked, this, [this] {
            if (const auto coordinate = gpsCoordinate())
                QDesktopServices::openUrl(QUrl(QStringLiteral("geo:%1,%2")
                                                   .arg(coordinate->x(), 0, 'f', 6)
                                                   .arg(coordinate->y(), 0, 'f', 6)));
        });
        mapView_ = new GVIMMapView(gps);
        mapView_->setObjectName(QStringLiteral("mapView"));
        // Starts at 14 + 34 = 48, below the row of coordinates, and keeps 12 points free at the
        // bottom: 436 - 14 - 34 - 12 = 376 high by default.
        mapView_->setGeometry(16, SectionTop + 34, holding.width() - 32,
                              holding.height() - SectionTop - 34 - 12);
        mapView_->setFocusPolicy(Qt::ClickFocus);
    }

    // Everything: every group and key, in a scroll view.
    GVIMBackgroundView *everything = makeSection(QStringLiteral("Everything"));
    everythingScroll_ = new QScrollArea(everything);
    everythingScroll_->setGeometry(everything->rect());
    everythingScroll_->setFrameShape(QFrame::NoFrame);
    everythingScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    everythingContent_ = new GVIMBackgroundView;
    everythingContent_->setObjectName(QStringLiteral("everythingContent"));
    // A provisional size; loadEverything sets the width again before it adds rows and the height
    // once it knows how far they reach.
    everythingContent_->resize(holding.width() - 16, holding.height());
    everythingScroll_->setWidget(everythingContent_);

    // The buttons below.
    resetButton_ = new QPushButton(KLLocalizedString("Reset Metadata"), window);
    resetButton_->setObjectName(QStringLiteral("resetButton"));
    resetButton_->setAutoDefault(false);
    resetButton_->setGeometry(WindowWidth - 16 - ResetButtonWidth, WindowHeight - ButtonBarHeight + 9,
                              ResetButtonWidth, 28);
    auto *feedback = new QPushButton(KLLocalizedString("Feedback…"), window);
    feedback->setObjectName(QStringLiteral("feedbackButton"));
    feedback->setAutoDefault(false);
    feedback->setGeometry(SourceListWidth + 16, WindowHeight - ButtonBarHeight + 9, 110, 28);
    connect(feedback, &QPushButton::clicked, this, [this] { sendFeedBackOnMetaData(); });
    connect(resetButton_, &QPushButton::clicked, this, [this] { resetImageMetaDictionary(); });

    // The layout follows the window's size: the list's height, the section's size, the buttons.
    window->installEventFilter(this);
    return window;
}

// The order matters here. The selection handler is connected before a row is selected, the values
// are loaded before the first section appears, and the observers come after that first load.
void GVImageMetaWindowController::windowDidLoad() {
    QWidget *window = this->window();
    auto document = document_.lock();
    klTransmorgifyLiquidGlassToPreControlsForLayoutCompat(window);
    if (document) setDocument(document.get());
    ns::setWindowController(window, this);
    if (document) {
        documentResponder_ = std::make_shared<GVDocumentResponder>(document);
        ns::setWindowDocument(window, documentResponder_);
    }

    connect(sourceList_, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = selectedRow();
        if (row < 0) {
            // The list allows no empty selection.
            const QSignalBlocker block(sourceList_);
            // The blocker keeps this from entering the handler again through the selection signal,
            // so the section has to be shown by hand on the next line.
            sourceList_->setCurrentRow(0);
            showSection(0);
            return;
        }
        showSection(row);
    });
    // Ctrl+1 ... Ctrl+5 pick the sections, as the titles show while Ctrl is held.
    for (int n = 1; n <= int(sectionTitles().size()); ++n) {
        // The digit keys have consecutive codes, so n = 3 gives Ctrl+3 and row 2. This holds for
        // up to nine sections.
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)), window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, n] { selectRow(n - 1); });
    }

    const QString last = prefs().stringForKey(LastSelectedTabKey);
    // A title that is not in the list, or no saved title, gives -1 and so falls back to the first
    // section.
    const qsizetype lastRow = sectionTitles().indexOf(last);
    if (document) loadMetaDictionary(document->exifDictionary());
    // Shows the section either through the selection signal or, when the row is already the
    // selected one, directly.
    selectRow(lastRow >= 0 ? int(lastRow) : 0);

    // The callbacks capture this. A single removeObserver(this) takes them all off again, in
    // closeUp and in the destructor.
    auto &center = ns::NotificationCenter::defaultCenter();
    center.addObserver(this, GVDocumentImageMetaDataDidChangeNotification, document.get(),
                       [this](const ns::Notification &n) { metaDataValueDidChangeNotification(n); });
    center.addObserver(this, GVDocumentGPSImageMetaDataDidChangeNotification, document.get(),
                       [this](const ns::Notification &) { refreshGPS(); });
    center.addObserver(this, GVCanvasBorderRulerUnitsDidChangeNotification, nullptr,
                       [this](const ns::Notification &) { refreshDocumentFields(); });
    center.addObserver(this, ns::Document::DisplayNameDidChangeNotification,
                       static_cast<const ns::Document *>(document.get()),
                       [this](const ns::Notification &) { refreshDocumentFields(); });
    center.addObserver(this, GVDocumentWillCloseNotification, document.get(),
                       [this](const ns::Notification &) { documentIsClosing(); });
    KLLocalizeObject(window);
    // German titles need the wider button; the right edge stays, it grows to the left.
    const QStringList languages = QLocale().uiLanguages();
    if (!languages.isEmpty() && languages.first().startsWith(QLatin1String("de"))) {
        const QRect frame = resetButton_->geometry();
        // A QRect's right() is one less than its true edge, hence the 1. A button at x = 514 and
        // 130 wide has right() = 643, so the new x is 643 + 1 - 245 = 399, and 399 + 245 ends at
        // 644 as before.
        resetButton_->setGeometry(frame.right() + 1 - ResetButtonWidthGerman, frame.y(),
                                  ResetButtonWidthGerman, frame.height());
    }
    // Measured after translation and widening, so eventFilter keeps the margin the button really
    // has. With the edge at 644 in a 660 point window it is 16.
    resetRightMargin_ = window->width() - resetButton_->geometry().right() - 1;
    const QColor background = GVToolsWindowBackgroundColor();
    // An invalid colour means there is none to apply, and the list keeps its standard palette.
    if (background.isValid()) {
        QPalette palette = sourceList_->palette();
        palette.setColor(QPalette::Base, background);
        sourceList_->setPalette(palette);
    }
    // The watcher is a child of this controller and so goes with it, but it is installed on the
    // application. closeUp takes it off early, so a closed window no longer sees keys.
    keyWatcher_ =
        new KeyWatcher([this](QObject *watched, QEvent *event) { return keyEvent(watched, event); }, this);
    qApp->installEventFilter(keyWatcher_);
}

// The name is put in after the translation, so each language can place it where its grammar needs
// it.
QString GVImageMetaWindowController::windowTitleForDocumentDisplayName(const QString &displayName) {
    return KLLocalizedString("Image Metadata for %1").arg(displayName);
}

// Follows the window's own events only: it lays out on a resize, drops the Ctrl titles on
// deactivation, refreshes the document's facts on activation and sets the focus on showing. None
// of them is consumed; they all go on to the base class.
bool GVImageMetaWindowController::eventFilter(QObject *watched, QEvent *event) {
    QWidget *window = isWindowLoaded() ? this->window() : nullptr;
    if (window && watched == window && event->type() == QEvent::Resize) {
        // At 800 × 600 the sections get 688 × 556, and a 130 point wide reset button with a margin
        // of 16 goes to x = 654, y = 565.
        const QSize size = window->size();
        sourceList_->setGeometry(0, 0, SourceListWidth, size.height());
        holdingView_->setGeometry(SourceListWidth, 0, size.width() - SourceListWidth,
                                  size.height() - ButtonBarHeight);
        // The hidden sections are resized along with the visible one, because the scroll views and
        // the map below take their size from their section's rectangle even while it is hidden.
        for (GVIMBackgroundView *view : std::as_const(sections_))
            view->setGeometry(holdingView_->rect());
        if (iptcScroll_) iptcScroll_->setGeometry(sections_.value(QStringLiteral("IPTC"))->rect());
        if (everythingScroll_)
            everythingScroll_->setGeometry(sections_.value(QStringLiteral("Everything"))->rect());
        if (mapView_) {
            const QRect gps = sections_.value(QStringLiteral("GPS"))->rect();
            mapView_->setGeometry(16, SectionTop + 34, gps.width() - 32, gps.height() - SectionTop - 34 - 12);
        }
        const int right = size.width() - resetRightMargin_;
        resetButton_->move(right - resetButton_->width(), size.height() - ButtonBarHeight + 9);
        if (auto *feedback = window->findChild<QPushButton *>(QStringLiteral("feedbackButton")))
            feedback->move(SourceListWidth + 16, size.height() - ButtonBarHeight + 9);
    }
    // If the user leaves the window with Ctrl held, the release goes elsewhere and would not be
    // seen here, so the plain titles are restored now.
    if (window && watched == window && event->type() == QEvent::WindowDeactivate)
        flagsChanged(Qt::NoModifier);
    // The file may have been saved meanwhile (its size, its name).
    if (window && watched == window && event->type() == QEvent::WindowActivate) refreshDocumentFields();
    // Shown, the section's first field takes the keyboard focus (the section was loaded hidden).
    if (window && watched == window && event->type() == QEvent::Show && selectedRow() >= 0)
        QMetaObject::invokeMethod(
            this, [this] { focusFirstField(); }, Qt::QueuedConnection);
    return ns::WindowController::eventFilter(watched, event);
}

// Receives key events from the whole application through KeyWatcher and acts on those whose widget
// is in this window. It answers true only for an Undo or Redo it has handled; the Ctrl key is
// watched but passed on.
bool GVImageMetaWindowController::keyEvent(QObject *watched, QEvent *event) {
    QWidget *window = isWindowLoaded() && !closed_ ? this->window() : nullptr;
    if (window && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        if (widget && widget->window() == window && key->key() == Qt::Key_Control) {
            // Whether an event's modifiers already include the key that is being pressed or
            // released is not reliable across platforms. The Ctrl bit is therefore set or cleared
            // from the event type.
            Qt::KeyboardModifiers modifiers = key->modifiers();
            if (event->type() == QEvent::KeyRelease)
                modifiers &= ~Qt::ControlModifier;
            else
                modifiers |= Qt::ControlModifier;
            flagsChanged(modifiers);
        }
    }
    // Undo and Redo act on the document's history, unless the focused field has typing of its own
    // to take back.
    if (window && event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        const bool undo = key->matches(QKeySequence::Undo), redo = key->matches(QKeySequence::Redo);
        if (widget && widget->window() == window && (undo || redo)) {
            // A field with typing that is not yet committed handles the shortcut itself. Undo and
            // Redo are asked about separately, since a field may have something to take back but
            // nothing to repeat.
            bool ownTyping = false;
            if (auto *line = qobject_cast<QLineEdit *>(widget))
                ownTyping = undo ? line->isUndoAvailable() : line->isRedoAvailable();
            else if (auto *text = qobject_cast<QPlainTextEdit *>(widget))
                ownTyping = undo ? text->document()->isUndoAvailable() : text->document()->isRedoAvailable();
            ns::UndoManager *manager = windowWillReturnUndoManager();
            // Once the document's history is in charge the key is consumed even if there is
            // nothing to undo or redo, so it does not go on to the field. Without a manager it
            // passes through.
            if (!ownTyping && manager) {
                if (undo && manager->canUndo()) manager->undo();
                if (redo && manager->canRedo()) manager->redo();
                return true;
            }
        }
    }
    return false;
}

void GVImageMetaWindowController::windowWillClose() {
    closeUp();
}

// ---- Sections ----

int GVImageMetaWindowController::selectedRow() const {
    // -1 stands for "nothing selected" and also for "list not built yet". The list is in single
    // selection mode, so the first entry is the whole selection.
    if (!sourceList_) return -1;
    const QList<QListWidgetItem *> selected = sourceList_->selectedItems();
    return selected.isEmpty() ? -1 : sourceList_->row(selected.first());
}

void GVImageMetaWindowController::selectRow(int row) {
    if (!sourceList_ || row < 0 || row >= sourceList_->count()) return;
    // Selecting the row that is already selected changes nothing and sends no signal, so the
    // section is shown directly. This covers the first display as well as a repeated shortcut.
    if (selectedRow() == row) {
        showSection(row);
        return;
    }
    sourceList_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

QString GVImageMetaWindowController::selectedSectionTitle() const {
    const int row = selectedRow();
    return row >= 0 && row < sectionTitles().size() ? sectionTitles()[row] : QString();
}

// Asks for visibility relative to the holding view, not on screen: while the window itself is
// still hidden, the chosen section already counts as current. The answer is null until a section
// has been shown.
QWidget *GVImageMetaWindowController::currentSectionView() const {
    for (GVIMBackgroundView *view : sections_)
        if (view->isVisibleTo(holdingView_)) return view;
    return nullptr;
}

void GVImageMetaWindowController::showSection(int row) {
    if (row < 0 || row >= sectionTitles().size()) {
        GVLog(QStringLiteral("Unknown row index: %1").arg(row));
        return;
    }
    const QString title = sectionTitles()[row];
    GVIMBackgroundView *view = sections_.value(title);
    if (!view) {
        GVLog(QStringLiteral("Can't find view for identifier '%1'").arg(title));
        return;
    }
    // The check skips needless hiding and showing when the section is already up. Otherwise the
    // others are hidden first, which keeps at most one section visible, as currentSectionView
    // expects.
    if (currentSectionView() != view) {
        for (GVIMBackgroundView *other : std::as_const(sections_))
            if (other != view) other->hide();
        view->setGeometry(holdingView_->rect());
        view->show();
    }
    // In a hidden window the focus is left alone here; eventFilter sets it when the window is
    // shown.
    if (window()->isVisible()) focusFirstField();
    KLLocalizeObject(view);
    // The map and the coordinate fields are set up on the first visit to this section, not when
    // the window opens. setUpGPS sets the flag, so it runs once per window.
    if (title == QLatin1String("GPS") && !gpsSetUp_) setUpGPS();
}

void GVImageMetaWindowController::focusFirstField() {
    QWidget *view = currentSectionView();
    if (!view) return;
    // The topmost editable field takes the keyboard focus.
    QWidget *top = nullptr;
    // The search goes through all levels, because the IPTC fields lie inside a scroll view. Two
    // fields at the same height keep the one found first, as the comparison is strict: in the GPS
    // section that is the latitude, which was created before the longitude.
    for (QWidget *child : view->findChildren<QWidget *>()) {
        const bool editable =
            (qobject_cast<GVIMTextField *>(child) && static_cast<GVIMTextField *>(child)->isEditable()) ||
            (qobject_cast<GVIMTextView *>(child) && !static_cast<GVIMTextView *>(child)->isReadOnly());
        if (!editable) continue;
        // Positions are brought into the section's coordinates; a field's own y counts from its
        // parent, which for a scrolled field is the content widget.
        const int childY = child->mapTo(view, QPoint()).y();
        if (!top || childY < top->mapTo(view, QPoint()).y()) top = child;
    }
    if (top) top->setFocus(Qt::OtherFocusReason);
}

void GVImageMetaWindowController::scaleToTag(QObject *sender) {
    auto *item = qobject_cast<ns::MenuItem *>(sender);
    // Takes the tag from a menu item, or from a "tag" property on another kind of sender. No
    // sender or no such property gives 0, which the other overload logs and refuses.
    scaleToTag(item ? item->tag() : sender ? sender->property("tag").toLongLong() : 0);
}

void GVImageMetaWindowController::scaleToTag(qint64 tag) {
    // The tags double while the sections count up: 1, 2, 4 and 8 lead to sections 1, 2, 3 and 4,
    // and a tag of 3 is taken as it is. The fifth section has no tag, so 5 is logged and ignored.
    qint64 n = tag == 4 ? 3 : tag == 8 ? 4 : tag;
    if (n < 1 || n > 4) {
        GVLog(QStringLiteral("Invalid zoom selection shortcut for file info: %1").arg(n));
        return;
    }
    selectRow(int(n - 1));
}

void GVImageMetaWindowController::bringForward(QObject *) {
    const int row = selectedRow();
    // Wraps round: from the first row, or with none selected, it goes to the last.
    selectRow(row <= 0 ? int(sectionTitles().size()) - 1 : row - 1);
}

void GVImageMetaWindowController::sendBackwards(QObject *) {
    const int row = selectedRow();
    // The counterpart of bringForward: from the last row, or with none selected, it goes to the
    // first.
    selectRow(row < 0 || row >= int(sectionTitles().size()) - 1 ? 0 : row + 1);
}

// Writes the titles afresh from sectionTitles on each call, so prefixes cannot pile up when it is
// called twice in a row. With Ctrl held the third row reads "Ctrl+3 IPTC", matching the shortcuts
// set in windowDidLoad.
void GVImageMetaWindowController::flagsChanged(Qt::KeyboardModifiers modifiers) {
    if (!sourceList_) return;
    const bool control = modifiers & Qt::ControlModifier;
    for (int row = 0; row < sourceList_->count(); ++row) {
        const QString title = KLLocalizedString(sectionTitles()[row]);
        sourceList_->item(row)->setText(control ? QStringLiteral("Ctrl+%1 %2").arg(row + 1).arg(title)
                                                : title);
    }
}

// ---- Loading ----

void GVImageMetaWindowController::loadMetaDictionary(const QVariantMap &dictionary) {
    // The fields exist only once the window is loaded, and after closeUp the document's values no
    // longer matter. A call outside that span is ignored.
    if (!isWindowLoaded() || closed_) return;
    reloading_ = true;
    // The loaders below append to this list. Without clearing it first, each reload would list the
    // fixed fields again, and a change would be applied to them several times over.
    fields_.clear();
    loadGeneral(dictionary);
    loadCamera(dictionary);
    loadIPTC(dictionary);
    loadEverything(dictionary);
    reloading_ = false;
    // The coordinate is read from the document itself, not from the dictionary passed in.
    refreshGPS();
}

// Fills the read-only lines that describe the document rather than its metadata. It runs on
// loading, on activation, and when the metadata, the name or the ruler units change, so it also
// has to cope with a document that is gone and with fields not yet built.
void GVImageMetaWindowController::refreshDocumentFields() {
    auto document = document_.lock();
    if (!document || !resolutionField_) return;
    const QLocale c = QLocale::c();
    // Rounded: a resolution stored per metre (PNG) reads back a hair below its whole number (144 ppi
    // as 143.99), which truncating would show as 143.
    resolutionField_->setStringValue(QString::number(qRound64(document->dpi().width())));
    const cg::ColorSpaceRef space = document->colorSpace();
    colorSpaceField_->setStringValue(space ? KLLocalizedString(space->localizedName()) : QString());
    // Divides by four components per pixel: 32 bits per pixel show as 8 bits per component, and 64
    // as 16.
    depthField_->setStringValue(KLLocalizedString("%1 bits per component").arg(document->bitsPerPixel() / 4));
    pixelDimensionsField_->setStringValue(QStringLiteral("%1 × %2")
                                              .arg(qint64(document->canvasSize().width()))
                                              .arg(qint64(document->canvasSize().height())));
    const QString path = document->filePath();
    if (path.isEmpty()) {
        fileSizeField_->setStringValue(KLLocalizedString("<unsaved>"));
    } else {
        // Looks at the file afresh each time, so a save or a removal made outside this window
        // shows at the next refresh.
        const QFileInfo info(path);
        fileSizeField_->setStringValue(
            info.exists()
                ? KLLocalizedDescriptionForFileSizeInBytes(info.size())
                : KLLocalizedString("The file “%1” couldn’t be opened because there is no such file.")
                      .arg(info.fileName()));
    }
}

QString GVImageMetaWindowController::prettyDateTimeOriginalFromMDDictionary(const QVariantMap &dictionary) {
    // In order of preference: the original date before the general one, and for each the top level
    // of the dictionary before its Exif or TIFF group.
    const QString candidates[] = {
        dictionary.value(QLatin1String(GVIMKey::ExifDateTimeOriginal)).toString(),
        valueAtPath(dictionary, exifPath(GVIMKey::ExifDateTimeOriginal)).toString(),
        dictionary.value(QLatin1String(GVIMKey::TIFFDateTime)).toString(),
        valueAtPath(dictionary,
                    GVIMKey::path(io::kPropertyTIFFDictionary, QLatin1String(GVIMKey::TIFFDateTime)))
            .toString(),
    };
    // A fixed locale for both reading and writing, so the result does not vary with the user's
    // settings.
    const QLocale us(QStringLiteral("en_US"));
    for (const QString &text : candidates) {
        if (text.isEmpty()) continue;
        const QDateTime date = us.toDateTime(text.trimmed(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        // The first text that is not empty decides. If it does not parse, the later candidates are
        // not tried and the answer is "Unknown".
        if (!date.isValid()) break;
        // "2021:07:04 15:05:09" becomes "July 4, 2021    3:05 PM"; the seconds are dropped.
        return us.toString(date, QStringLiteral("MMMM d, yyyy    h:mm AP"));
    }
    return KLLocalizedString("Unknown");
}

void GVImageMetaWindowController::loadValueInField(QWidget *field, const QStringList &keys,
                                                   const QVariantMap &dictionary) {
    // The first key with a value supplies both the text and the key the field stands for from now
    // on. An image with only a PNG author gives the Author field "{PNG}.Author", with all four
    // keys kept as related. If none has a value, the field is empty and takes the first key, so
    // that typing into it creates that entry.
    QVariant value;
    QString key = keys.value(0);
    for (const QString &candidate : keys) {
        const QVariant found = valueAtPath(dictionary, candidate);
        if (found.isValid() && !found.isNull()) {
            value = found;
            key = candidate;
            break;
        }
    }
    const QString text = fieldText(value);
    // Being in this list is what lets the field follow later changes;
    // metaDataValueDidChangeNotification looks nowhere else.
    fields_.append(field);
    if (auto *textField = qobject_cast<GVIMTextField *>(field)) {
        textField->exifKey = key;
        textField->relatedKeys = keys;
        textField->setStringValue(text);
        // The target also serves as the mark of an editable text field: the change notification
        // tests it to tell these fields from generated rows, which have none.
        textField->setTarget(this);
        textField->setAction(QStringLiteral("textFieldChanged:"));
    } else if (auto *view = qobject_cast<GVIMTextView *>(field)) {
        view->exifKey = key;
        view->relatedKeys = keys;
        view->setString(text);
        view->kltarget = this;
        view->klaction = QStringLiteral("textFieldChanged:");
    }
}

void GVImageMetaWindowController::loadGeneral(const QVariantMap &dictionary) {
    creationDateField_->setStringValue(prettyDateTimeOriginalFromMDDictionary(dictionary));
    refreshDocumentFields();
    using namespace GVIMKey;
    // The order of the keys decides which entry is displayed when several exist. An edit is
    // written to all of them, so entries that differed before become equal.
    loadValueInField(titleField_, {iptcObjectName(), pngTitle()}, dictionary);
    loadValueInField(authorField_, {tiffArtist(), pngAuthor(), iptcByline(), exifCameraOwnerName()},
                     dictionary);
    loadValueInField(descriptionField_, {tiffImageDescription(), pngDescription()}, dictionary);
    loadValueInField(softwareField_, {tiffSoftware(), pngSoftware()}, dictionary);
    loadValueInField(copyrightField_, {tiffCopyright(), pngCopyright(), iptcCopyrightNotice()}, dictionary);
}

void GVImageMetaWindowController::loadIPTC(const QVariantMap &dictionary) {
    using namespace GVIMKey;
    // Each field has a single key here. Creator and Object Name share theirs with the key lists of
    // Author and Title in the General section.
    const QList<QPair<QWidget *, QString>> fields{
        {creatorField_, iptcByline()},
        {jobTitleField_, iptcBylineTitle()},
        {addressField_, iptcContactAddress()},
        {cityField_, iptcContactCity()},
        {stateField_, iptcContactStateProvince()},
        {postalCodeField_, iptcContactPostalCode()},
        {countryField_, iptcContactCountry()},
        {phonesField_, iptcContactPhones()},
        {emailsField_, iptcContactEmails()},
        {webField_, iptcContactWebURLs()},
        {keywordsField_, iptcKeywords()},
        {supplementalCategoryField_, iptcSupplementalCategory()},
        {objectNameField_, iptcObjectName()},
    };
    for (const auto &[field, key] : fields)
        loadValueInField(field, {key}, dictionary);
    // Back to the top, so a reload does not leave the view scrolled to where the previous values
    // were read.
    iptcScroll_->ensureVisible(0, 0);
}

// Removes the rows of an earlier load before new ones are made. The list from findChildren is a
// copy, so detaching children does not disturb the loop.
void GVImageMetaWindowController::clearGeneratedRows(QWidget *view) {
    for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->property(GeneratedRowProperty).toBool()) {
            fields_.removeAll(child);
            child->hide();
            // Deletion waits for the event loop, because a reload can start while a field is still
            // sending its change. Detaching at once matters too: otherwise the old rows would
            // still be found as children of the view until then.
            child->deleteLater();
            child->setParent(nullptr);
        }
}

void GVImageMetaWindowController::loadCamera(const QVariantMap &dictionary) {
    GVIMBackgroundView *camera = sections_.value(QStringLiteral("Camera"));
    clearGeneratedRows(camera);
    camera->currentFieldPosition = 0;
    // The auxiliary group goes in first and the Exif group over it, so for a key that both
    // contain, such as a lens model, the Exif value is the one shown.
    QVariantMap group = dictionary.value(io::kPropertyExifAuxDictionary).toMap();
    const QVariantMap exif = dictionary.value(io::kPropertyExifDictionary).toMap();
    for (auto it = exif.begin(); it != exif.end(); ++it)
        group.insert(it.key(), it.value());
    // An empty group name means that the dictionary passed is itself the group. The rows then get
    // Exif key paths, including those whose value came from the auxiliary group.
    loadMDSubDictionary(group, QString(), camera, cameraKeys(), true, QString());
}

void GVImageMetaWindowController::loadEverything(const QVariantMap &dictionary) {
    GVIMBackgroundView *content = everythingContent_;
    clearGeneratedRows(content);
    content->currentFieldPosition = 0;
    // The width must be right before the rows are made, since loadMDSubDictionary derives the
    // width of the values from it.
    content->resize(everythingScroll_->width() - everythingScroll_->verticalScrollBar()->sizeHint().width(),
                    content->height());
    for (const auto &[group, title] : everythingGroups())
        loadMDSubDictionary(dictionary, group, content, {}, false, title);
    // At this point the position is 10 below the top of the last row. Adding 20 clears the row's
    // own height and leaves 10 points free beneath it.
    content->currentFieldPosition += 20;
    // The scroll view's own size: its viewport is sized only once the window shows.
    const QSize visible =
        everythingScroll_->size() - QSize(everythingScroll_->verticalScrollBar()->sizeHint().width(), 0);
    // At least as tall as the visible area, so a short list still fills it.
    content->resize(visible.width(), std::max(visible.height(), content->currentFieldPosition));
    everythingScroll_->ensureVisible(0, 0);
}

QString GVImageMetaWindowController::exposureTimeText(double t) {
    // Written as a negated comparison so that a value that is not a number fails it too. Zero,
    // negative and infinite times also show as a dash.
    if (!(t > 0) || !std::isfinite(t)) return QStringLiteral("—");
    // From one second up the time is not written as a fraction, except for exactly 1: 2.5 gives
    // "2.5 s (2.5000)" and 1 gives "1/1 (1.0000)".
    if (t >= 1) {
        const QString whole =
            t == 1 ? QStringLiteral("1/1") : QString::number(t, 'g', 6) + QStringLiteral(" s");
        return QStringLiteral("%1 (%2)").arg(whole).arg(t, 0, 'f', 4);
    }
    // The whole part of 1/t, where a value a hair below a whole number counts as that number: an
    // exposure stored in single precision (0.004 read back as 0.0040000002) is 1/250, not 1/249.
    const double inverse = 1.0 / t;
    const double nearest = std::round(inverse);
    // The allowance grows with the value: near 250 it is 0.0025. Anything further off is cut, not
    // rounded, so 0.15, whose inverse is about 6.67, gives "1/6 (0.1500)". The exact time in
    // brackets makes up for the difference.
    const qint64 denominator =
        qint64(std::abs(inverse - nearest) <= 1e-5 * inverse ? nearest : std::floor(inverse));
    return QStringLiteral("1/%1 (%2)").arg(denominator).arg(t, 0, 'f', 4);
}

// Answers nothing for types that have no one-line form, such as dictionaries and raw bytes. The
// caller then leaves the row out, which is different from an empty text, for which a row is made.
std::optional<QString> GVImageMetaWindowController::textForValue(const QVariant &value, const QString &key) {
    if (isNumber(value)) {
        // Has to come before the general float case, which would show 0.004 as "0.004" and not as
        // a fraction.
        if (key == QLatin1String(GVIMKey::ExifExposureTime)) return exposureTimeText(value.toDouble());
        if (isFloat(value)) return QString::asprintf("%.3f", value.toDouble());
        // The plain text form of a boolean would be "true" or "false"; a flag is shown as 1 or 0
        // like the other numbers.
        if (value.typeId() == QMetaType::Bool) return QString::number(value.toBool() ? 1 : 0);
        return value.toString();
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList texts;
        // Floats inside a list are written in short form, not with three decimals: 24.0 and 70.0
        // give "24, 70".
        for (const QVariant &item : value.toList())
            texts << (isFloat(item) ? QString::number(item.toDouble()) : item.toString());
        return texts.join(QStringLiteral(", "));
    }
    default:
        return std::nullopt;
    }
}

void GVImageMetaWindowController::loadMDSubDictionary(const QVariantMap &dictionary, const QString &group,
                                                      GVIMBackgroundView *view, const QStringList &keyOrder,
                                                      bool mustShowKeys, const QString &title) {
    // Lays out one group as rows of label and value, starting from the view's currentFieldPosition
    // and leaving it ready for the next group. Each call therefore continues below the one before,
    // and the callers reset the position to 0 before the first.
    const QVariantMap entries = group.isEmpty() ? dictionary : dictionary.value(group).toMap();
    // Returning before the title is made keeps empty groups from leaving a bare heading.
    if (entries.isEmpty() && !mustShowKeys) return;
    // The value column fills what the view leaves, but does not shrink below 120 points in a
    // narrow one.
    const int valueWidth = std::max(120, view->width() - ValuePrototype.x() - 16);
    auto generated = [&](QRect frame, const QString &text) {
        auto *field = makeValueField(view, frame, false);
        field->setProperty(GeneratedRowProperty, true);
        field->setStringValue(text);
        // A long text would otherwise be scrolled to its end; this shows its beginning, and the
        // tool tip gives the whole.
        field->setCursorPosition(0);
        field->setToolTip(text);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly, which is the case when rows are rebuilt in an open window.
        field->show();
        return field;
    };
    if (!title.isEmpty()) {
        view->currentFieldPosition += TitlePrototype.height();
        // The title's right edge lines up with the labels'.
        QRect frame = TitlePrototype;
        // The label column ends at 177, so the 150 point wide title starts at x = 28.
        frame.moveTop(view->currentFieldPosition);
        frame.moveRight(LabelPrototype.right());
        GVIMTextField *field = generated(frame, KLLocalizedString(title));
        QFont bold = field->font();
        bold.setBold(true);
        field->setFont(bold);
        field->setAlignment(Qt::AlignRight);
        field->setProperty("gvimTitle", true);
    }
    QStringList keys = keyOrder.isEmpty() ? entries.keys() : keyOrder;
    // Sorted without regard to case, unlike the dictionary's own order, which puts all capitals
    // before small letters.
    std::sort(keys.begin(), keys.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QString pathGroup = group.isEmpty() ? io::kPropertyExifDictionary : group;
    for (const QString &key : keys) {
        QString text;
        // An absent key is passed over, except in a list of required keys, where it gets a row
        // with an empty value.
        if (!entries.contains(key)) {
            if (!mustShowKeys) continue;
        } else {
            const QVariant value = entries.value(key);
            const std::optional<QString> shown = textForValue(value, key);
            if (!shown) {
                // Nested dictionaries and raw bytes are expected and left out silently. Another
                // type without a text form is logged, so that it can be noticed.
                if (value.typeId() != QMetaType::QVariantMap && value.typeId() != QMetaType::QByteArray)
                    GVLog(QStringLiteral("Not sure what to do with %1 (%2 - %3:'%4')")
                              .arg(QString::fromLatin1(value.typeName()), title, key, value.toString()));
                continue;
            }
            text = *shown;
        }
        // The position moves only after the skips above, so entries left out make no gaps. After a
        // title at 20 the first row stands at 44, the second at 68.
        view->currentFieldPosition += LabelPrototype.height() + 4;
        QRect labelFrame = LabelPrototype, valueFrame = ValuePrototype;
        labelFrame.moveTop(view->currentFieldPosition);
        valueFrame.moveTop(view->currentFieldPosition);
        valueFrame.setWidth(valueWidth);
        GVIMTextField *label = generated(labelFrame, fixExifTitle(key) + QLatin1Char(':'));
        label->setAlignment(Qt::AlignRight);
        GVIMTextField *value = generated(valueFrame, text);
        // The path lets a change notification find this row and refresh its text. No target is
        // set, so the row counts as read-only there.
        value->exifKey = GVIMKey::path(pathGroup, key);
        // Ties the label's text to the value field, which is how rowsOfSection pairs the two
        // without comparing positions.
        value->setProperty("gvimLabel", label->text());
        fields_.append(value);
    }
    view->currentFieldPosition += 10;
}

QList<QPair<QString, QString>> GVImageMetaWindowController::rowsOfSection(const QString &title) const {
    QWidget *view = sections_.value(title);
    // The rows of this section sit in the scrolled content, not directly in the section view, and
    // only direct children are searched below.
    if (title == QLatin1String("Everything")) view = everythingContent_;
    QList<QPair<int, QPair<QString, QString>>> rows;
    if (!view) return {};
    for (QWidget *child : view->findChildren<GVIMTextField *>(Qt::FindDirectChildrenOnly)) {
        if (!child->property(GeneratedRowProperty).toBool()) continue;
        auto *field = static_cast<GVIMTextField *>(child);
        if (field->property("gvimTitle").toBool())
            rows.append({field->y() * 2, {field->text(), QString()}});
        else if (field->property("gvimLabel").isValid())
            rows.append({field->y() * 2 + 1, {field->property("gvimLabel").toString(), field->text()}});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QPair<QString, QString>> result;
    for (const auto &row : rows)
        result.append(row.second);
    return result;
}

QVariant GVImageMetaWindowController::massageValue(const QVariant &value, const QString &keyPath) {
    return GVImageMeta::massageValue(value, keyPath);
}

QString GVImageMetaWindowController::fixExifTitle(const QString &key) {
    return GVImageMeta::fixExifTitle(key);
}

// ---- Editing ----

void GVImageMetaWindowController::textFieldChanged(QObject *sender) {
    // Writes a committed text to the field's own key and then to its related keys. For the Title
    // field that is "{IPTC}.ObjectName" and "{PNG}.Title". Once closed_ is set nothing is written,
    // so closeUp commits the last edit before setting it.
    auto document = document_.lock();
    if (!document || closed_) return;
    QString text, exifKey;
    QStringList related;
    if (auto *field = qobject_cast<GVIMTextField *>(sender)) {
        text = field->stringValue();
        exifKey = field->exifKey;
        related = field->relatedKeys;
    } else if (auto *view = qobject_cast<GVIMTextView *>(sender)) {
        text = view->string();
        exifKey = view->exifKey;
        related = view->relatedKeys;
    } else {
        return;
    }
    if (exifKey.isEmpty()) return;
    // The field's own echo of the changes below is not sent back again.
    const QPointer<QObject> guard(sender);
    // While the sender is in this set, metaDataValueDidChangeNotification still updates its text
    // but does not commit it again. Without that, a write and its notification would call each
    // other endlessly.
    committing_.insert(sender);
    document->setExifValue(text, exifKey);
    for (const QString &key : std::as_const(related)) {
        if (key != exifKey) document->setExifValue(text, key);
        // Other text fields that stand for the same key take the text at once. The comparison uses
        // the key each field currently displays, not its related ones.
        for (const QPointer<QWidget> &other : std::as_const(fields_))
            if (auto *field = qobject_cast<GVIMTextField *>(other.data()); field && field->exifKey == key)
                field->setStringValue(text);
    }
    committing_.remove(guard.data());
}

// Replaces the displayed text; whether the value is also written to the related keys is up to the
// caller.
void GVImageMetaWindowController::showFieldValue(QWidget *field, const QVariant &value) {
    const QString text = fieldText(value);
    if (auto *textField = qobject_cast<GVIMTextField *>(field))
        textField->setStringValue(text);
    else if (auto *view = qobject_cast<GVIMTextView *>(field))
        view->setString(text);
}

void GVImageMetaWindowController::metaDataValueDidChangeNotification(const ns::Notification &notification) {
    if (closed_) return;
    refreshDocumentFields();
    const QString keyPath = notification.userInfo().value(QStringLiteral("keyPath")).toString();
    // A change that names no entry can only affect the document's own lines, which are refreshed
    // above.
    if (keyPath.isEmpty()) return;
    const QVariant value = notification.userInfo().value(QStringLiteral("value"));
    auto document = document_.lock();
    ns::UndoManager *undo = document ? document->undoManager() : nullptr;
    // Undo and Redo put back every entry themselves: the fields only follow.
    const bool replaying = undo && (undo->isUndoing() || undo->isRedoing());
    // Works on a copy, because committing a field below can lead back into this method and to a
    // rebuild of the Everything rows, which alters fields_. A row deleted meanwhile reads as null
    // and is skipped.
    const QList<QPointer<QWidget>> fields = fields_;
    for (const QPointer<QWidget> &field : fields) {
        if (!field) continue;
        const QString key =
            qobject_cast<GVIMTextField *>(field.data())  ? static_cast<GVIMTextField *>(field.data())->exifKey
            : qobject_cast<GVIMTextView *>(field.data()) ? static_cast<GVIMTextView *>(field.data())->exifKey
                                                         : QString();
        if (key != keyPath) continue;
        showFieldValue(field, value);
        // Text views are used for editable entries alone, so they need no test. For a text field
        // the target tells: loadValueInField sets it, generated rows have none.
        const bool editable = !qobject_cast<GVIMTextField *>(field.data()) ||
                              static_cast<GVIMTextField *>(field.data())->target() != nullptr;
        // Carries a change made elsewhere over to the related entries. After an edit of Object
        // Name, the Title field, when it shows the same entry, commits the text too, and so
        // "{PNG}.Title" follows.
        if (!replaying && editable && !committing_.contains(field.data())) textFieldChanged(field);
    }
    // An entry added or removed changes the rows of Everything, not only their values.
    if (document && everythingContent_) {
        bool shown = false;
        for (const QPointer<QWidget> &field : std::as_const(fields_))
            if (auto *row = qobject_cast<GVIMTextField *>(field.data());
                row && row->parentWidget() == everythingContent_ && row->exifKey == keyPath)
                shown = true;
        // Compares whether the entry has a row with whether it now has a value. Only a difference
        // calls for rebuilding the section; a changed value in an existing row has already been
        // displayed above.
        const bool present = value.isValid() && !value.isNull();
        if (shown != present) loadEverything(document->exifDictionary());
    }
}

void GVImageMetaWindowController::resetImageMetaDictionary(QObject *) {
    if (auto document = document_.lock()) document->resetImageMetaDictionary();
}

void GVImageMetaWindowController::sendFeedBackOnMetaData(QObject *) {
    GVFeedbackWindowController::showFeedbackWindowControllerWithTitle(
        KLLocalizedString("Image Meta Data Feedback"),
        KLLocalizedString("How I would make Orvia's image metadata better:\n"));
}

// Edits made here belong to the document's own history. The answer is null once the document is
// gone, and keyEvent then leaves the keys to the focused field.
ns::UndoManager *GVImageMetaWindowController::windowWillReturnUndoManager() const {
    auto document = document_.lock();
    return document ? document->undoManager() : nullptr;
}

// ---- GPS ----

std::optional<QPointF> GVImageMetaWindowController::gpsCoordinate() const {
    // Read from the document on each call and not kept, so it reflects the latest edit or undo.
    // Latitude is in x and longitude in y.
    auto document = document_.lock();
    return document ? KLCoordinateFromImageProperties(document->exifDictionary()) : std::nullopt;
}

void GVImageMetaWindowController::setUpGPS() {
    // Set before anything else, so that showing the section again does not repeat the setup.
    gpsSetUp_ = true;
    const std::optional<QPointF> coordinate = gpsCoordinate();
    // Without a location there is nothing to centre on, so the map opens at its widest span.
    if (coordinate)
        mapView_->setRegion(*coordinate, 1000, true);
    else
        mapView_->setSpanDegrees(GVIMMapView::MaximumSpanDegrees);
    mapView_->menuRequested = [this](QPointF point, QPoint global) {
        if (QMenu *menu = mapMenuForPoint(point)) {
            // Each request makes a new menu owned by the map view. Deleting it on close keeps them
            // from collecting there while the window is open.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(global);
        }
    };
    for (GVIMTextField *field : {latitudeField_.data(), longitudeField_.data()}) {
        auto formatter = std::make_shared<ns::NumberFormatter>();
        formatter->setNumberStyle(ns::NumberFormatter::NumberStyle::Decimal);
        formatter->setMaximumFractionDigits(6);
        // Latitude runs from -90 to 90 and longitude from -180 to 180, so the two fields cannot
        // share one formatter.
        const double limit = field == latitudeField_ ? 90 : 180;
        formatter->setMinimum(-limit);
        formatter->setMaximum(limit);
        field->setFormatter(formatter);
        field->setTarget(this);
        field->setAction(QStringLiteral("gpsFieldDidChange:"));
    }
    // Sets the values again now that the formatters are in place; an earlier load may have filled
    // the fields without them.
    refreshGPS();
}

void GVImageMetaWindowController::refreshGPS() {
    // Also called from loadMetaDictionary, possibly before the GPS section was ever visited. The
    // map and the fields exist from loadWindow on, so this works without setUpGPS.
    if (!mapView_ || closed_) return;
    const std::optional<QPointF> coordinate = gpsCoordinate();
    if (coordinate) {
        // In full precision: the six digits shown read back within the 0.000001 that counts as no
        // change, so committing the fields again writes nothing.
        latitudeField_->setObjectValue(coordinate->x());
        longitudeField_->setObjectValue(coordinate->y());
        mapView_->setPin(coordinate, KLLocalizedString("Photo Location"));
        if (auto *open =
                mapView_->parentWidget()->findChild<QPushButton *>(QStringLiteral("openInMapsButton")))
            open->setEnabled(true);
        mapView_->setCenter(*coordinate, true);
    } else {
        // An invalid value empties the fields, where a zero would read as a real place on the
        // equator.
        latitudeField_->setObjectValue(QVariant());
        longitudeField_->setObjectValue(QVariant());
        mapView_->setPin(std::nullopt, QString());
        if (auto *open =
                mapView_->parentWidget()->findChild<QPushButton *>(QStringLiteral("openInMapsButton")))
            open->setEnabled(false);
    }
}

void GVImageMetaWindowController::gpsFieldDidChange(QObject *) {
    auto document = document_.lock();
    if (!document) return;
    const QString latText = latitudeField_->stringValue().trimmed();
    const QString lonText = longitudeField_->stringValue().trimmed();
    const std::optional<QPointF> current = gpsCoordinate();
    // A first location is entered one field at a time, and half of it cannot be stored.
    if (!current && (latText.isEmpty() || lonText.isEmpty())) return; // the other one is still to come
    const double latitude = latitudeField_->doubleValue(), longitude = longitudeField_->doubleValue();
    // Showing six digits rounds by at most 0.0000005, which is below this limit. A stored
    // 12.3456784 reads back as 12.345678, differs by 0.0000004 and is not written, so merely
    // leaving a field adds no edit.
    if (!current || std::abs(latitude - current->x()) > 0.000001 ||
        std::abs(longitude - current->y()) > 0.000001)
        document->setGPSLocation(latitude, longitude);
    refreshGPS();
}

QMenu *GVImageMetaWindowController::mapMenuForPoint(QPointF viewPoint) {
    // Remembered now, because the menu's action runs later, when the place of the click is no
    // longer at hand.
    lastClickedLocation_ = mapView_->coordinateForPoint(viewPoint);
    auto *menu = new QMenu(mapView_);
    QAction *set = menu->addAction(KLLocalizedString("Set Photo Location Here"));
    connect(set, &QAction::triggered, this, [this] { setPhotoLocationFromMenu(); });
    return menu;
}

void GVImageMetaWindowController::setPhotoLocationFromMenu(QObject *) {
    if (auto document = document_.lock())
        document->setGPSLocation(lastClickedLocation_.x(), lastClickedLocation_.y());
}

// ---- Closing ----

void GVImageMetaWindowController::documentIsClosing() {
    closeUp();
}

void GVImageMetaWindowController::closeUp(QObject *) {
    // Both the closing of the window and the closing of the document lead here, and one may set
    // off the other. The second call finds the flag set and does nothing.
    if (closed_) return;
    // Taken off first, so that the changes written by the last commit below no longer come back to
    // this window.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    if (keyWatcher_) qApp->removeEventFilter(keyWatcher_);
    // Saved while the list still has its selection; with none, the earlier preference stays.
    if (const int row = selectedRow(); row >= 0) prefs().setObject(sectionTitles()[row], LastSelectedTabKey);
    // Losing the focus commits an edit still being typed.
    if (isWindowLoaded())
        if (QWidget *focus = window()->focusWidget()) focus->clearFocus();
    // Set after the focus was cleared: textFieldChanged refuses to write once this is true, and
    // the last edit would be lost.
    closed_ = true;
    setDocument(nullptr);
    // Removes this controller and, in passing, entries whose controller has already been
    // destroyed. erase answers the next position, so the loop advances only when nothing was
    // removed.
    for (auto it = windows().begin(); it != windows().end();)
        if (it.value() == this || it.value().isNull())
            it = windows().erase(it);
        else
            ++it;
    if (isWindowLoaded()) {
        // Detaches the window from the document before the responder held here is released.
        ns::setWindowDocument(window(), {});
        window()->removeEventFilter(this);
        window()->hide();
    }
    documentResponder_.reset();
    // Stands last, so that no member is used after the controller has left the list that
    // exifControllerForDocument put it on.
    GVRemoveOpenObject(this);
}

// Prints the dictionary to standard output, going into nested ones with two more spaces of indent.
// A "{TIFF}" group with an Orientation of 1 prints "--{TIFF}" and below it "  Orientation:1
// (int)".
void GVImageMetaWindowController::dumpInfo(const QVariantMap &dictionary, const QString &prefix) {
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        // Kept in named variables because constData points into them, and they have to live as
        // long as the prints of this round.
        const QByteArray p = prefix.toUtf8(), key = it.key().toUtf8();
        const QVariant &value = it.value();
        if (value.typeId() == QMetaType::QVariantMap) {
            std::printf("%s--%s\n", p.constData(), key.constData());
            dumpInfo(value.toMap(), prefix + QStringLiteral("  "));
        } else if (value.typeId() == QMetaType::QVariantList) {
            std::printf("%s--%s Array\n", p.constData(), key.constData());
            for (const QVariant &item : value.toList())
                std::printf("%s  %s (%s)\n", p.constData(), item.toString().toUtf8().constData(),
                            item.typeName());
        } else {
            std::printf("%s%s:%s (%s)\n", p.constData(), key.constData(),
                        value.toString().toUtf8().constData(), value.typeName());
        }
    }
    std::fflush(stdout);
}
