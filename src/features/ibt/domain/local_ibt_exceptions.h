#pragma once

// The transfer failures. None carries a text of its own: the transfer screen words each type in
// English or Spanish. Only a refusal carries the ERP's message, which is shown as received.

#include "features/ibt/domain/ibt_commands.h"

#include <QString>

#include <exception>

namespace valtora {

class LocalIbtException : public std::exception {
public:
    const char* what() const noexcept override { return "valtora::LocalIbtException"; }
};

// No usable open shift, no lines, a blank transfer number, an owner-branch answer that is not a
// list, or a downloaded transfer whose header and lines do not agree.
class IbtCreationException final : public LocalIbtException {};
// The destination is not one the terminal or the employee may send to, or a copy belongs elsewhere.
class IbtDestinationNotAllowedException final : public LocalIbtException {};
// The product is not an inventory item at the source or the destination, or changed since the scan.
class IbtProductNotAllowedException final : public LocalIbtException {};
// The scanned or looked-up code is blank.
class IbtProductNotFoundException final : public LocalIbtException {};
// Not above zero, or fractional for a product counted in whole units.
class IbtInvalidQuantityException final : public LocalIbtException {};
// The ERP does not know the tag for this product, it is repeated, or its quantity is not 1.
class IbtRfidTagNotAvailableException final : public LocalIbtException {};
// The tag's own row on this terminal holds a change not yet uploaded: sending would drop it.
class IbtRfidTagPendingSyncException final : public LocalIbtException {};
// The code is blank, or the ERP refuses it for the POS function.
class IbtInvalidAuthoriserException final : public LocalIbtException {};
// The ERP gave no response, or the operation needs the ERP.
class IbtOnlineRequiredException final : public LocalIbtException {};
// A send or confirmation reached the ERP but its outcome cannot be read.
class IbtOutcomeUnknownException final : public LocalIbtException {};
// A send was asked for while another send of the same workflow is still in flight; nothing was sent.
class IbtSendInProgressException final : public LocalIbtException {};

// The ERP refused the request; the message is the answer's "message", possibly empty.
class IbtRejectedException final : public LocalIbtException {
public:
    explicit IbtRejectedException(QString message) : message_(std::move(message)) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// The ERP accepted a send (confirmed false) or a confirmation (confirmed true), but its local copy
// could not be written.
class IbtLocalSaveException final : public LocalIbtException {
public:
    IbtLocalSaveException(QString ibtNo, bool confirmed) : ibtNo_(std::move(ibtNo)), confirmed_(confirmed) {}
    const QString& ibtNo() const noexcept { return ibtNo_; }
    bool confirmed() const noexcept { return confirmed_; }

private:
    QString ibtNo_;
    bool confirmed_;
};

// The transfer was sent and stored but its slips did not print.
class IbtPrintingException final : public LocalIbtException {
public:
    explicit IbtPrintingException(CreatedIbt created) : created_(std::move(created)) {}
    const CreatedIbt& created() const noexcept { return created_; }

private:
    CreatedIbt created_;
};

} // namespace valtora
