#pragma once

// The seeded terminal (branch "JHB") with what the shift work needs besides: the branch's staff
// (TerminalDatabase::addStaff: the cashier "thandi.n", the supervisor "sipho" with POS functions 16
// and 17, the manager "lerato" with 16 only), one currency, and helpers that write a shift, its
// documents and its tenders as the ERP or the sale would have.

#include "support/terminal_database.h"
#include "till/local_shift.h"

#include <QString>

namespace valtora::test {

class ShiftDatabase : public TerminalDatabase {
public:
    ShiftDatabase();

    // A shift row of the seeded terminal; closed when `enDate` is given. All rows are 'SYNCED'.
    qint64 addShift(const QString& shiftNo, const char* enDate = nullptr);
    // The shift as the repository reads it (by id).
    LocalShift shift(qint64 id);

    void addInvoice(const QString& shiftNo, const char* type, const char* total, const char* vat = "0",
                    const char* discount = "0", const char* balance = "0", int isVoid = 0, const char* status = "I",
                    const char* deletedAt = nullptr);
    void addTender(const QString& shiftNo, const char* payType, const char* amount, const char* deletedAt = nullptr);
    void addPayoutRow(const QString& shiftNo, const char* amount, const char* deletedAt = nullptr);

private:
    int documents_ = 0;
};

} // namespace valtora::test
