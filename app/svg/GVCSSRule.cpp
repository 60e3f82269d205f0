#include "svg/GVCSSRule.h"

#include <QStringList>

QString GVCSSRule::description() const {
    QStringList pairs;
    for (auto it = declarations.cbegin(); it != declarations.cend(); ++it)
        pairs << it.key() + QStringLiteral(" = ") + it.value();
    return QStringLiteral("Selector: %1, Declarations: {%2}").arg(selector, pairs.join(QStringLiteral("; ")));
}
