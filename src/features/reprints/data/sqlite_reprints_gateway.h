#pragma once

#include "core/database/sqlite.h"
#include "core/support/clock.h"
#include "features/reprints/domain/reprints.h"
#include "till/terminal_registration.h"

#include <functional>
#include <optional>

namespace valtora {

// Reprints from the operational database alone, so that invoices, gift notes, payout, transfer and
// payment slips can be reprinted while the ERP is out of reach. It checks the supervisor code
// against the local employees, finds the document of the terminal's branch, enforces the reprint
// window and rebuilds the document as a payload in the ERP's slip shape (numbers as doubles). It
// only reads. Shift-close slips are not available from it.
//
// Codes and numbers reach SQL only as bound parameters.
class SqliteReprintsGateway final : public ReprintsGateway {
public:
    using RegistrationLoader = std::function<QCoro::Task<std::optional<TerminalRegistration>>()>;

    // `connection` and `clock` must outlive the gateway.
    SqliteReprintsGateway(sqlite::Connection& connection, RegistrationLoader loadTerminalRegistration,
                          const Clock& clock);

    QCoro::Task<QList<ReprintEntry>> list(ReprintKind kind, QString shiftNo) override;
    QCoro::Task<QList<ReprintJob>> prepare(ReprintRequest request, QString supervisorCode) override;

    // The synchronous steps, for a known branch (they never yield).
    QList<ReprintEntry> readList(ReprintKind kind, const QString& shiftNo, qint64 branchId);
    ReprintJob readJob(const ReprintRequest& request, const QString& supervisorCode, qint64 branchId);

private:
    qint64 branchOf(const std::optional<TerminalRegistration>& registration) const;

    sqlite::Connection& db_;
    RegistrationLoader loadTerminalRegistration_;
    const Clock& clock_;
};

} // namespace valtora
