#pragma once

#include "money/domain/lost_journal.h"

namespace valtora {

class AppDatabase;

// The lost journals the recovery database was told of when it was made anew
// ("journal_loss_entries"). Rows are never deleted; an acknowledgement fills in who and when. The
// database is borrowed and must outlive the record.
class SqliteLostJournalRecord final : public LostJournalRecord {
public:
    explicit SqliteLostJournalRecord(AppDatabase& database) : database_(database) {}

    QCoro::Task<QList<LostJournal>> unacknowledged() override;
    QCoro::Task<> acknowledge(QList<qint64> ids, LostJournalAcknowledgement acknowledgement) override;

private:
    AppDatabase& database_;
};

} // namespace valtora
