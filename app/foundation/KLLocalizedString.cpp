/*
 * Looks texts up in one translation context; the QString form converts to UTF-8, which translate()
 * expects.
 */
#include "foundation/KLLocalizedString.h"

#include <QCoreApplication>

QString KLLocalizedString(const char *text) {
    return QCoreApplication::translate("Orvia", text);
}

QString KLLocalizedString(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return QCoreApplication::translate("Orvia", utf8.constData());
}
