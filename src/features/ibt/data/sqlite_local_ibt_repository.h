#pragma once

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "core/support/clock.h"
#include "features/ibt/domain/local_ibt_repository.h"
#include "features/ibt/domain/posted_ibt_store.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace valtora {

// The terminal's copies of transfers the ERP has posted: sent from this branch, received and
// confirmed here, or downloaded while they await confirmation. Every row is a copy of what the ERP
// decided, so it is written as already synchronised and never uploaded. Each save runs in one
// BEGIN IMMEDIATE transaction on the borrowed operational connection.
//
// As a LocalIbtRepository it answers from these copies and refuses what needs the ERP; the
// application gives the screen the ERP client instead, which uses this class as its store.
class SqliteLocalIbtRepository final : public LocalIbtRepository, public PostedIbtStore {
public:
    explicit SqliteLocalIbtRepository(OperationalDatabase& database);
    // `clock` must outlive the repository.
    SqliteLocalIbtRepository(OperationalDatabase& database, const Clock& clock);

    SqliteLocalIbtRepository(const SqliteLocalIbtRepository&) = delete;
    SqliteLocalIbtRepository& operator=(const SqliteLocalIbtRepository&) = delete;

    // ---- PostedIbtStore ----
    QCoro::Task<IbtRecord> saveSentIbt(CreateIbtCommand command, QString ibtNo,
                                       std::optional<IbtRecord> erpRecord) override;
    QCoro::Task<> saveConfirmedIbt(LocalEmployee employee, QString ibtNo, LocalShift shift,
                                   TerminalRegistration terminal) override;
    QCoro::Task<IbtRecord> saveDownloadedIbt(IbtRecord record, TerminalRegistration terminal) override;
    QCoro::Task<bool> rfidTagPendingSync(QString tagId, qint64 branchId) override;

    // ---- LocalIbtRepository (offline variants) ----
    QCoro::Task<IbtScanResult> resolveScan(QString code, qint64 destinationBranchId,
                                           TerminalRegistration terminal) override;
    QCoro::Task<CreatedIbt> createIbt(CreateIbtCommand command) override;
    QCoro::Task<IbtConfirmationResult> confirmIbt(QString authoriserCode, LocalEmployee employee, QString ibtNo,
                                                  LocalShift shift, TerminalRegistration terminal) override;
    QCoro::Task<QList<IbtRecord>> loadHistory(TerminalRegistration terminal) override;
    QCoro::Task<std::optional<IbtRecord>> findById(qint64 id) override;
    QCoro::Task<QList<IbtRecord>> loadPendingReceipts(TerminalRegistration terminal) override;
    QCoro::Task<QList<IbtBranch>> loadDestinationBranches(LocalEmployee employee,
                                                          TerminalRegistration terminal) override;
    QCoro::Task<QList<IbtBranch>> loadOwnerBranches(qint64 destinationBranchId) override;

    // ---- Synchronous steps (they never yield) ----

    IbtRecord storeSent(const CreateIbtCommand& command, const QString& ibtNo,
                        const std::optional<IbtRecord>& erpRecord);
    void storeConfirmation(const LocalEmployee& employee, const QString& ibtNo, const LocalShift& shift,
                           const TerminalRegistration& terminal);
    IbtRecord storeDownloaded(const IbtRecord& record, const TerminalRegistration& terminal);
    std::optional<IbtRecord> readById(qint64 id);
    bool readRfidTagPendingSync(const QString& tagId, qint64 branchId);
    QList<IbtBranch> readDestinationBranches(const LocalEmployee& employee, const TerminalRegistration& terminal);
    // The terminal's slip printer, trimmed; none when blank or when the terminal has no row.
    std::optional<QString> loadSlipPrinter(const TerminalRegistration& terminal);

    // Rounds to 2 places, exact halves to the even neighbour, as the ERP rounds transfer amounts.
    static Decimal erpRound(const Decimal& value);

private:
    using Columns = std::vector<std::pair<std::string, sqlite::Value>>;
    // The statements of one save, prepared once and used for every row of the same shape.
    using Statements = std::unordered_map<std::string, sqlite::Statement>;

    // Writes one posted row keyed by `keyColumn` (deleted rows included) with the synchronisation
    // columns of a copy from the ERP, and answers its row id.
    qint64 upsertPostedRow(Statements& statements, const std::string& table, const std::string& keyColumn,
                           const sqlite::Value& keyValue, Columns columns);
    sqlite::Statement& statement(Statements& statements, const std::string& sql);
    QList<IbtRecord> queryHeaders(const std::string& whereAndOrder, const sqlite::Params& params);
    QList<IbtLine> queryLines(qint64 headerId);
    IbtRecord readStored(qint64 id);
    QString nowText() const;

    sqlite::Connection& connection();

    OperationalDatabase& database_;
    const Clock& clock_;
};

} // namespace valtora
