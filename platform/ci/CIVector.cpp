#include "ci/CIVector.h"

#include <QStringList>

namespace ci {

QString CIVector::stringRepresentation() const {
    QStringList parts;
    for (double v : values_)
        parts << QString::number(v, 'g', 9);
    return QStringLiteral("[") + parts.join(QLatin1Char(' ')) + QStringLiteral("]");
}

} // namespace ci
