/*
 * Rejects an incomplete customer draft by throwing at the first rule it breaks. The trimmed copies
 * stay local and the draft is left as typed, so callers must trim the texts themselves.
 */
#include "features/sales/domain/local_customer_draft.h"

#include "features/sales/domain/local_sales_exception.h"

#include <QRegularExpression>

namespace valtora {

void checkCustomerDraft(const LocalCustomerDraft& draft)
{
    const QString firstName = draft.firstName.trimmed();
    const QString surname = draft.surname.trimmed();
    const QString company = draft.company.trimmed();
    const QString email = draft.email.trimmed();
    if (firstName.isEmpty() && surname.isEmpty() && company.isEmpty()) throw InvalidCheckoutException();

    static const QRegularExpression emailShape(QStringLiteral(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)"));
    if (!email.isEmpty() && !emailShape.match(email).hasMatch()) throw InvalidCheckoutException();

    if (!company.isEmpty() && (draft.vatNo.trimmed().isEmpty() || draft.crn.trimmed().isEmpty())) {
        throw InvalidCheckoutException();
    }
}

} // namespace valtora
