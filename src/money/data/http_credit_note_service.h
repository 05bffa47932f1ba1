#pragma once

#include "core/api/erp_api_client.h"
#include "money/domain/credit_note_service.h"

#include <nlohmann/json.hpp>

namespace valtora {

// Credit notes as the ERP reports them: GET "/api/invoice/credit-note?credNoteNumber=<number>"
// through the shared ERP client. Nothing is written anywhere.
class HttpCreditNoteService final : public CreditNoteService {
public:
    explicit HttpCreditNoteService(ErpApiClient client) : client_(std::move(client)) {}

    QCoro::Task<ValidatedCreditNote> lookup(QString number) override;

    // The note as the ERP reports it, also when used or empty. InvalidCreditNoteException for a
    // blank number (the ERP is not asked), an unknown note (HTTP 400 or 404, or an answer without
    // success and a credit note) or a negative balance; CreditNoteUnavailableException for every
    // other failure, an unreadable answer included.
    QCoro::Task<ValidatedCreditNote> readBalance(QString number);

    // Reads an answer's body; throws as readBalance does for what it finds there.
    static ValidatedCreditNote readAnswer(const nlohmann::ordered_json& body);

private:
    ErpApiClient client_;
};

} // namespace valtora
