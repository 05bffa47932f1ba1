#pragma once

#include "sync_values.h"

#include <QString>

#include <map>

namespace valtora::erpsim {

// How the ERP commits each upload command. The default handlers write the row commands
// (UPDATE_BRANCH_TERMINAL, APPLY_RFID_TAG, POST_PAYOUT, UPSERT_SHIFT) into the tables; a branch
// terminal update changes only the columns it carries and keeps the ERP's id, its counters only
// ever rise, and the answer names the terminal and its counters. The
// documents (POST_INVOICE, POST_QUOTATION, SEND_IBT) are kept in the ledger; an invoice is also
// booked in the store's invoice tables (store/erp_sim_invoices.h), and its answer confirms its
// invoice number and, for a credit note return, its credit note; a lay-by is posted under a number
// of the ERP's own (sync_layby_posting.h), which the answer names.
class ErpSimSyncCommands {
public:
    explicit ErpSimSyncCommands(ErpSimStore& shared);

    // Replaces the handler of one command ("POST_INVOICE", ...).
    void setHandler(const QString& command, ErpSimSyncCommandHandler handler);
    // The command's handler, or an empty one for a command the ERP does not know.
    ErpSimSyncCommandHandler handler(const QString& command) const;

private:
    void installDefaultHandlers();

    ErpSimStore& shared_;
    std::map<QString, ErpSimSyncCommandHandler> handlers_;
};

} // namespace valtora::erpsim
