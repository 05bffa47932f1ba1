#pragma once

// Stand-ins for the tender dialog's services: the pending card evidence store as a list, and the
// ERP's credit notes as a table. The tests and the tender captures share them.

#include "features/sales/domain/credit_note_service.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/transactions/domain/pending_card_evidence_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

namespace valtora::test {

// Keeps what it is given, as the recovery database would, and shows what it kept.
class RecordingCardEvidenceStore final : public PendingCardEvidenceStore {
public:
    QList<PendingCardEvidence> kept;

    QCoro::Task<> keep(PendingCardEvidence evidence) override
    {
        kept.removeIf([&evidence](const PendingCardEvidence& e) {
            return e.commandUuid == evidence.commandUuid && e.terminalTransactionId == evidence.terminalTransactionId;
        });
        kept.append(evidence);
        co_return;
    }
    QCoro::Task<QList<PendingCardEvidence>> pending(qint64 terminalId) override
    {
        QList<PendingCardEvidence> found;
        for (const PendingCardEvidence& e : kept) {
            if (e.terminalId == terminalId) found.append(e);
        }
        co_return found;
    }
    QCoro::Task<> release(QString commandUuid) override
    {
        kept.removeIf([&commandUuid](const PendingCardEvidence& e) { return e.commandUuid == commandUuid; });
        co_return;
    }
};

// The ERP's credit notes, found by their number trimmed and in upper case; any other number is
// refused as the ERP refuses an unknown note.
class TableCreditNotes final : public CreditNoteService {
public:
    QMap<QString, ValidatedCreditNote> notes;

    QCoro::Task<ValidatedCreditNote> lookup(QString number) override
    {
        const QString key = number.trimmed().toUpper();
        if (!notes.contains(key)) throw InvalidCreditNoteException();
        co_return notes.value(key);
    }
};

} // namespace valtora::test
