/*
 * Cuts customer names down to a one-letter hint and picks the name to show; customerDisplayName
 * masks nothing itself, so its name arguments must already have been through maskCustomerName.
 */
#include "features/sales/domain/customer_names.h"

#include <QStringList>

namespace valtora {

namespace {

// The first character, a surrogate pair kept whole, upper-cased.
QString firstLetterUpper(const QString& text)
{
    const qsizetype length = text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
    return text.left(length).toUpper();
}

} // namespace

QString maskCustomerName(const QString& storedName)
{
    const QString name = storedName.trimmed();
    if (name.isEmpty()) return QString();
    const QStringList parts = name.split(u'|');
    // A name that misses this form is masked from its own first character: "H1|anna|x" gives
    // "A***", but "H1||x" gives "H***" because its second part is empty.
    if (parts.size() == 3 && parts.at(0) == QLatin1String("H1") && !parts.at(1).isEmpty()) {
        return firstLetterUpper(parts.at(1)) + QStringLiteral("***");
    }
    return firstLetterUpper(name) + QStringLiteral("***");
}

QString customerDisplayName(const QString& company, const QString& maskedFirstName, const QString& maskedSurname)
{
    if (!company.isEmpty()) return company;
    QStringList names;
    for (const QString& name : {maskedFirstName, maskedSurname}) {
        if (!name.isEmpty()) names.append(name);
    }
    return names.join(u' ');
}

} // namespace valtora
