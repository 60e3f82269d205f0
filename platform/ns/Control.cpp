#include "ns/Control.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QWidget>

namespace ns {

bool isWindowCommand(const QObject *target, const QString &action) {
    const auto *widget = qobject_cast<const QWidget *>(target);
    return widget && widget->isWindow() && action == QLatin1String("performClose:");
}

bool sendAction(const QString &action, QObject *target, QObject *sender) {
    if (!target || action.isEmpty()) return false;
    QByteArray name = action.toLatin1();
    if (name.endsWith(':')) name.chop(1);
    const QMetaObject *meta = target->metaObject();
    // Looked up first so that a method without the argument is taken without a warning.
    if (meta->indexOfMethod(QMetaObject::normalizedSignature(name + "(QObject*)")) >= 0)
        return QMetaObject::invokeMethod(target, name.constData(), Qt::DirectConnection,
                                         Q_ARG(QObject *, sender));
    if (meta->indexOfMethod(name + "()") >= 0)
        return QMetaObject::invokeMethod(target, name.constData(), Qt::DirectConnection);
    if (isWindowCommand(target, action)) {
        // As if the window's close button was pressed: the window (and its controller) may refuse.
        static_cast<QWidget *>(target)->close();
        return true;
    }
    return false;
}

} // namespace ns
