#pragma once

// The ERP's invoices in the one store: the rows of invoice_header, invoice_detail and
// invoice_payment that the invoice history hands out, written by whichever area posts a document
// and changed by whichever area settles part of one. Every function here runs under the store's
// lock, which the caller holds.

#include "erp_sim_tables.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace valtora::erpsim {

class ErpSimStore;

namespace invoicetables {
inline const QString header = QStringLiteral("invoice_header");
inline const QString detail = QStringLiteral("invoice_detail");
inline const QString payment = QStringLiteral("invoice_payment");
} // namespace invoicetables

// One invoice as the store holds it, its lines and payments in the order they were written.
struct ErpSimInvoice {
    ErpSimSyncRow header;
    QList<ErpSimSyncRow> lines;
    QList<ErpSimSyncRow> payments;
};

// An amount as a row holds it: a number or a text holding one; 0 for anything else.
double rowAmount(const QJsonValue& value);

// The live invoice of the number (compared trimmed, ignoring letter case), or none.
std::optional<ErpSimInvoice> findInvoice(const ErpSimSyncTables& tables, const QString& invoiceNo);

// A sale the ERP received through the upload (a POST_INVOICE that is not a lay-by), as the ERP
// books it: the header under the uploaded GUID at the acknowledged version, its lines and payments
// under GUIDs made from it ("<guid>-l<n>", "<guid>-p<n>"); a line or payment a repeated post no
// longer carries is deleted. The ERP gives the sale an id and dates it when it books it (local
// time, as the terminal writes its dates); its balance is what the tenders leave of the total,
// never below zero, which is what a debtor still owes on it.
void bookUploadedInvoice(ErpSimStore& store, const QJsonObject& operation, qint64 branchId, qint64 version);

// What a posted return does to its original invoice, when the store holds it: a debtor return
// ("DRS") lowers the invoice's balance by the amount returned (never below zero; paid once nothing
// is left) and the debtor's own balance with it; any other return marks each returned line used
// (credit_note_ref_used), so it cannot be returned again.
void applyReturn(ErpSimSyncTables& tables, const QString& originalNo, const QString& type, double amountReturned,
                 const QStringList& originalDetailNos);

// Whether the line of the invoice is marked returned in the store.
bool lineReturnedIn(const ErpSimSyncTables& tables, const QString& invoiceNo, const QString& invoiceDetNo);

} // namespace valtora::erpsim
