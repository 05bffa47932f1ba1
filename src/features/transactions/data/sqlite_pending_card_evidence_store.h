#pragma once

#include "features/transactions/domain/pending_card_evidence_store.h"

#include <QString>

#include <stdexcept>

namespace valtora {

class AppDatabase;

// A stored approval that cannot be read back (an unknown command kind, an amount that is not a
// positive decimal, a time that is not one). The row stays as it is: the money it records is real,
// and a supervisor must see it rather than have it vanish.
class PendingCardEvidenceUnreadableException final : public std::runtime_error {
public:
    PendingCardEvidenceUnreadableException(const QString& commandUuid, const QString& terminalTransactionId,
                                           const QString& column);

    const QString& commandUuid() const { return commandUuid_; }
    const QString& terminalTransactionId() const { return terminalTransactionId_; }
    const QString& column() const { return column_; }

private:
    QString commandUuid_;
    QString terminalTransactionId_;
    QString column_;
};

// The pending card approvals on the encrypted recovery database, one row per (command UUID, card
// terminal transaction id) in pending_card_evidence_entries. Each operation is one statement, so
// what it completes is committed. The database is borrowed from the start-up gate and must
// outlive the store.
class SqlitePendingCardEvidenceStore final : public PendingCardEvidenceStore {
public:
    explicit SqlitePendingCardEvidenceStore(AppDatabase& database) : database_(database) {}

    // Throws std::invalid_argument, writing nothing, for an approval without a command UUID or
    // terminal transaction id, with an amount that is not above zero, without a valid time or
    // without a terminal row id.
    QCoro::Task<> keep(PendingCardEvidence evidence) override;
    // Oldest approval first; throws PendingCardEvidenceUnreadableException for a row it cannot
    // read, and removes nothing.
    QCoro::Task<QList<PendingCardEvidence>> pending(qint64 terminalId) override;
    QCoro::Task<> release(QString commandUuid) override;

private:
    AppDatabase& database_;
};

} // namespace valtora
