#pragma once

#include "money/domain/local_pay_type.h"

#include <QString>
#include <QtGlobal>

namespace valtora {

// A pay type the payment dialogs offer. Callers may set the flags differently from the pay type's
// own (a refund offers no credit note).
struct PaymentMethodOption {
    qint64 payTypeId = 0;
    QString description;
    bool isCard = false;
    bool isCash = false;
    bool isCreditNote = false;

    static PaymentMethodOption from(const LocalPayType& payType)
    {
        return PaymentMethodOption{payType.id, payType.description, payType.isCard(), payType.isCash,
                                   payType.isCreditNote()};
    }

    friend bool operator==(const PaymentMethodOption&, const PaymentMethodOption&) = default;
};

} // namespace valtora
