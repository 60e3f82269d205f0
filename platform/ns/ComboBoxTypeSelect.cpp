/*
 * Turns typed letters into a selection in a closed combo box. Each accepted key either extends the
 * stored search or starts a new one, depending on the time since the previous key; the rows are
 * then scanned once, wrapping at the end. The search and both times are kept as properties of the
 * combo box, so each box has its own search.
 */
#include "ns/ComboBoxTypeSelect.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>

namespace ns {

namespace {

constexpr const char *SearchProperty = "ns.typeSelect.search";
constexpr const char *EventTimeProperty = "ns.typeSelect.eventTime";
constexpr const char *HandledTimeProperty = "ns.typeSelect.handledTime";

// Separators and disabled items lack one of these flags and are passed over.
bool isSelectable(const QComboBox *comboBox, int row) {
    const QAbstractItemModel *model = comboBox->model();
    const QModelIndex index = model->index(row, comboBox->modelColumn(), comboBox->rootModelIndex());
    return (model->flags(index) & (Qt::ItemIsEnabled | Qt::ItemIsSelectable)) ==
           (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

} // namespace

bool typeSelectInComboBox(QComboBox *comboBox, const QKeyEvent *event) {
    if (!comboBox || !event || comboBox->isEditable() || comboBox->view()->isVisible()) return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace()) return false;

    const qint64 handled = QDateTime::currentMSecsSinceEpoch();
    const qint64 eventTime = qint64(event->timestamp());
    const QVariant lastEvent = comboBox->property(EventTimeProperty);
    const QVariant lastHandled = comboBox->property(HandledTimeProperty);
    // Stays -1 when there is no earlier key, which starts a new search, as does a clock that ran
    // backwards. Keys pressed at 1000 and 1300 ms give 300, however late they are handled.
    qint64 gap = -1;
    if (eventTime != 0 && lastEvent.isValid() && lastEvent.toLongLong() != 0)
        gap = eventTime - lastEvent.toLongLong();
    else if (lastHandled.isValid())
        gap = handled - lastHandled.toLongLong();
    const bool continues = gap >= 0 && gap <= QApplication::keyboardInputInterval();
    QString search = continues ? comboBox->property(SearchProperty).toString() + text : text;
    comboBox->setProperty(SearchProperty, search);
    comboBox->setProperty(EventTimeProperty, eventTime);
    comboBox->setProperty(HandledTimeProperty, handled);

    // The same letter over and over steps through the items starting with it.
    const bool sameKey = search.size() > 1 && search.count(search.back()) == search.size();
    // "ppp" is searched as "p", while the stored text keeps all three letters.
    if (sameKey) search = search.back();
    const int count = comboBox->count();
    if (count == 0) return true;
    const int current = comboBox->currentIndex();
    // A new search or a step starts after the current item; a longer search may keep it.
    const int first = (!continues || sameKey) ? current + 1 : std::max(current, 0);
    // With 5 items and row 3 current, a step tries rows 4, 0, 1, 2 and 3, so the current row comes
    // last.
    for (int i = 0; i < count; ++i) {
        const int row = (first + i) % count;
        if (!isSelectable(comboBox, row)) continue;
        if (!comboBox->itemText(row).startsWith(search, Qt::CaseInsensitive)) continue;
        if (row != current) {
            comboBox->setCurrentIndex(row);
            // setCurrentIndex() does not emit activated, so it is sent by hand.
            emit comboBox->activated(row);
            emit comboBox->textActivated(comboBox->itemText(row));
        }
        return true;
    }
    // A letter without a match is still used up and stays in the search.
    return true;
}

} // namespace ns
