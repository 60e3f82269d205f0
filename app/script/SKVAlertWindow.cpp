/*
 * Shows a modal alert whose accessory area is a vertical stack of widgets, and publishes it to
 * scripts under selector-style names. Added views are recorded in order in views_ and parented to
 * a holding widget; layout() later moves them into a fresh container and gives that to the alert.
 * runModal() does this layout itself before handing control to the alert. Script calls reach the
 * same methods through lambdas that accept a null receiver, and registration has to run before
 * scripts can find the two classes.
 */
#include "script/SKVAlertWindow.h"

#include "ns/Log.h"
#include "ns/ObjectRuntime.h"

#include <QApplication>
#include <QLineEdit>

QLineEdit *SKVAlertView::lineEdit() const {
    // The cast yields null for a null widget or one that is not a QLineEdit, so on such a view the
    // getter returns an empty string and the setter does nothing.
    return qobject_cast<QLineEdit *>(widget_.data());
}

QString SKVAlertView::stringValue() const {
    const QLineEdit *field = lineEdit();
    return field ? field->text() : QString();
}

void SKVAlertView::setStringValue(const QString &text) {
    if (QLineEdit *field = lineEdit()) field->setText(text);
}

// The holder owns views that are not laid out yet. It is a QWidget, so the QApplication must exist
// before an alert is constructed.
SKVAlertWindow::SKVAlertWindow() : holder_(std::make_unique<QWidget>()) {}

SKVAlertWindow::~SKVAlertWindow() {
    // The alert may still point at the container; it is a QPointer and forgets it.
    container_.reset();
    // Deletes the views still waiting for a layout; those already laid out went with the
    // container.
    holder_.reset();
}

QString SKVAlertWindow::addButtonWithTitle(const QString &title) {
    alert_.addButtonWithTitle(title);
    return title;
}

std::shared_ptr<SKVAlertView> SKVAlertWindow::addAccessoryView(QWidget *view) {
    if (!view) return nullptr;
    // Passes ownership to the holder. Qt hides a widget when its parent changes, which is why
    // layout() has to show it again.
    view->setParent(holder_.get());
    auto added = std::make_shared<SKVAlertView>(view);
    views_.push_back(added);
    return added;
}

std::shared_ptr<SKVAlertView> SKVAlertWindow::addTextLabelWithValue(const QString &text) {
    auto *label = new QLineEdit;
    label->setGeometry(0, 0, 300, 16);
    label->setFrame(false);
    label->setReadOnly(true);
    // No background: the label reads as text on the alert.
    label->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Tab skips the label, while a click can still focus it to select its text.
    label->setFocusPolicy(Qt::ClickFocus);
    if (!text.isNull()) label->setText(text);
    return addAccessoryView(label);
}

std::shared_ptr<SKVAlertView> SKVAlertWindow::addTextFieldWithValue(const QString &text) {
    auto *field = new QLineEdit;
    field->setGeometry(0, 0, 300, 24);
    if (!text.isNull()) field->setText(text);
    return addAccessoryView(field);
}

std::shared_ptr<SKVAlertView> SKVAlertWindow::viewAtIndex(qint64 index) const {
    // Negative indexes are refused before the cast to size_t. With no views, the log gives -1 as
    // the highest index.
    if (index < 0 || index >= qint64(views_.size())) {
        QApplication::beep();
        ns::log(QStringLiteral("Asking for index %1 when we only go up to %2")
                    .arg(index)
                    .arg(qint64(views_.size()) - 1));
        return nullptr;
    }
    return views_[size_t(index)];
}

void SKVAlertWindow::layout() {
    // With no views the alert's accessory view is left untouched.
    if (views_.empty()) return;
    auto container = std::make_unique<QWidget>();
    // From the last added upwards: the last view sits at the bottom, the first at the top, 8 points
    // apart and 8 points above the first. Qt's y grows downwards, so the running height is turned
    // into a distance from the container's bottom once the total is known.
    int height = 0;
    std::vector<std::pair<QWidget *, int>> placed;
    for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
        QWidget *view = (*it)->widget();
        // A missing widget takes neither height nor gap.
        if (!view) continue;
        placed.emplace_back(view, height);
        // For a 16-high label added before a 24-high field, the field is recorded at 0 and the
        // label at 32, for a total of 56. The field then lands at y = 56 - 0 - 24 = 32 and the
        // label at y = 56 - 32 - 16 = 8.
        height += view->height() + 8;
    }
    container->setFixedSize(300, height);
    for (const auto &[view, bottomUp] : placed) {
        // On a repeated layout this takes the view out of the previous container, so it must
        // happen before that container is destroyed below.
        view->setParent(container.get());
        view->setGeometry(view->x(), height - bottomUp - view->height(), view->width(), view->height());
        view->show();
    }
    alert_.setAccessoryView(container.get());
    // Ownership moves only after the raw pointer was handed over, since the local is null
    // afterwards. The assignment deletes any earlier container, by now emptied of the views placed
    // here.
    container_ = std::move(container);
}

int SKVAlertWindow::runModal() {
    // Laying out on each run picks up views added since the last one.
    layout();
    return alert_.runModal();
}

void SKVAlertWindow::registerWithRuntime() {
    static std::once_flag once;
    // Repeated calls register nothing more, and a concurrent caller waits until the first has
    // finished.
    std::call_once(once, [] {
        ns::ObjectRuntime &r = ns::ObjectRuntime::shared();
        using Self = std::shared_ptr<SKVAlertWindow>;
        using View = std::shared_ptr<SKVAlertView>;
        r.registerClass<SKVAlertView>(QStringLiteral("NSTextField"))
            .method("stringValue", [](const View &self) { return self ? self->stringValue() : QString(); })
            .method("setStringValue:", [](const View &self, const QString &text) {
                if (self) self->setStringValue(text);
            });
        r.registerClass<SKVAlertWindow>(QStringLiteral("SKVAlertWindow"))
            .classMethod("alloc", []() { return std::make_shared<SKVAlertWindow>(); })
            .classMethod("new", []() { return std::make_shared<SKVAlertWindow>(); })
            .method("init", [](const Self &self) { return self; })
            .method("setMessageText:",
                    [](const Self &self, const QString &text) {
                        if (self) self->setMessageText(text);
                    })
            .method("messageText", [](const Self &self) { return self ? self->messageText() : QString(); })
            .method("setInformativeText:",
                    [](const Self &self, const QString &text) {
                        if (self) self->setInformativeText(text);
                    })
            .method("informativeText",
                    [](const Self &self) { return self ? self->informativeText() : QString(); })
            .method("setShowsSuppressionButton:",
                    [](const Self &self, bool shows) {
                        if (self) self->setShowsSuppressionButton(shows);
                    })
            .method("showsSuppressionButton",
                    [](const Self &self) { return self && self->showsSuppressionButton(); })
            .method("addButtonWithTitle:",
                    [](const Self &self, const QString &title) {
                        return self ? self->addButtonWithTitle(title) : QString();
                    })
            .method("buttons",
                    [](const Self &self) {
                        QVariantList list;
                        if (self)
                            for (const QString &title : self->buttons())
                                list.append(title);
                        return list;
                    })
            .method("addTextLabelWithValue:",
                    [](const Self &self, const ns::Id &text) -> View {
                        // An argument that is not a string becomes a null QString, which gives an
                        // empty label.
                        return self ? self->addTextLabelWithValue(text.isString() ? text.value().toString()
                                                                                  : QString())
                                    : nullptr;
                    })
            .method("addTextFieldWithValue:",
                    [](const Self &self, const ns::Id &text) -> View {
                        return self ? self->addTextFieldWithValue(text.isString() ? text.value().toString()
                                                                                  : QString())
                                    : nullptr;
                    })
            .method("viewAtIndex:",
                    [](const Self &self, qint64 index) -> View {
                        return self ? self->viewAtIndex(index) : nullptr;
                    })
            .method("layout",
                    [](const Self &self) {
                        if (self) self->layout();
                    })
            .method("runModal", [](const Self &self) { return qint64(self ? self->runModal() : 0); });
    });
}
