#pragma once

// The slip of a card refund a supervisor's release paid out: the ERP refused the return or the
// lay-by refund, the customer holds the refund and it cannot be taken back, so the slip goes with
// the shift's cash-up. The release prints it first; Reprints prints it again from the terminal's
// money journal, through the same job.

#include "core/support/clock.h"
#include "core/support/decimal.h"
#include "features/reprints/domain/reprints.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace valtora {

class SupervisorAuthoriser;

struct PaidOutCardRefundSlip {
    // What the refund was given for.
    enum class Document { invoice, layby };

    // The card terminal's transaction id, printed whole: it numbers the slip.
    QString transactionId;
    // The money command the refund belonged to.
    QString commandId;
    Document document = Document::invoice;
    // The invoice returned or the lay-by refunded.
    QString documentNo;
    Decimal amount;
    // The supervisor who released the command, and why.
    QString supervisor;
    QString reason;
    QString shiftNo;
    qint64 terminalNo = 0;
    QString cashier;
    QString branchName;
    // When it was recorded as paid out, local time.
    QDateTime paidOutAt;

    friend bool operator==(const PaidOutCardRefundSlip&, const PaidOutCardRefundSlip&) = default;
};

// The print job of the slip: kind paidOutCardRefund, one slip copy; `isCopy` for a reprint.
ReprintJob paidOutCardRefundJob(const PaidOutCardRefundSlip& slip, bool isCopy);

// The card refunds the terminal's releases paid out, as their slips name them, the latest first.
class PaidOutCardRefunds {
public:
    virtual ~PaidOutCardRefunds() = default;
    virtual QCoro::Task<QList<PaidOutCardRefundSlip>> paidOutCardRefunds() = 0;
};

// Reprints of those slips: a supervisor holding the shift slips' reprint right, within the 30 days
// of shift slips; the list is every one of the window, of the typed shift when one is typed.
class PaidOutCardRefundReprints final : public ReprintsGateway {
public:
    // Everything is borrowed and must outlive the gateway.
    PaidOutCardRefundReprints(PaidOutCardRefunds& refunds, SupervisorAuthoriser& supervisors, const Clock& clock);

    QCoro::Task<QList<ReprintEntry>> list(ReprintKind kind, QString shiftNo) override;
    QCoro::Task<QList<ReprintJob>> prepare(ReprintRequest request, QString supervisorCode) override;

private:
    PaidOutCardRefunds& refunds_;
    SupervisorAuthoriser& supervisors_;
    const Clock& clock_;
};

} // namespace valtora
