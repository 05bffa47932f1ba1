#pragma once

// The ERP's rehabilitation of a tag that the terminal does not know.

#include "features/operations/domain/rfid_tag.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace valtora {

class OnlineRfidRehab {
public:
    virtual ~OnlineRfidRehab() = default;

    // The tag id is trimmed and upper-cased, the code trimmed; either blank raises
    // InvalidOperationsInputException. An unreachable ERP, a refusal or an unreadable answer raise
    // OnlineRfidRehabException; the ERP's not-found, transit and authoriser refusals raise the
    // matching LocalOperationsException.
    virtual QCoro::Task<RfidMutationResult> rehab(QString authCode, QString tagId) = 0;
};

} // namespace valtora
