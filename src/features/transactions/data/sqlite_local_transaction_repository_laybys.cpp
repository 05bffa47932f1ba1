/*
 * Allows a layby payment only on the terminal's open shift and with the terminal's use_lay_buy
 * switch on; shift and terminal failures reach the caller as thrown, without translation.
 */
#include "features/transactions/data/sqlite_local_transaction_repository.h"

#include "core/database/sqlite.h"
#include "features/transactions/data/transaction_row_values.h"
#include "features/transactions/domain/layby_failures.h"

namespace valtora {

void SqliteLocalTransactionRepository::requireLaybyPaymentReady(const TerminalRegistration& terminal,
                                                                const LocalShift& shift)
{
    requireOpenShift(shift, terminal);
    const sqlite::Row row = terminalRow(terminal);
    if (!transactionvalues::switchOf(row["use_lay_buy"])) throw InvalidLaybyException();
}

} // namespace valtora
