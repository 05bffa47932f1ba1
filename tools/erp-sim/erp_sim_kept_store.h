#pragma once

// The ERP's memory kept in one file between runs, for a terminal that keeps its own database
// across them (./scripts/demo --keep): the one store's tables with every row's version and place in
// its table's change list, the id of the next document, the upload ledger and the ledger of
// payments on account. Loaded again, the ERP holds each row at the version the terminal last heard
// of, the terminal's cursors point into the same change lists, and a command or a payment it sends
// again under a known key is answered from its ledger rather than committed twice.
//
// What else each area keeps for itself (sessions, supervisors, other area ledgers, scripted faults)
// is not in the file: the demo seeds it anew at every start.

#include <QByteArray>
#include <QString>

namespace valtora::erpsim {

class ErpSimulator;

// The file's content: compact JSON.
QByteArray keptStoreJson(ErpSimulator& erp);
// Replaces the store's tables, its next document id and the two ledgers by those of `json`.
// Throws std::runtime_error saying what is wrong when it cannot; nothing is replaced then.
void restoreKeptStore(ErpSimulator& erp, const QByteArray& json);

// Writes the file whole or not at all (beside it first, then renamed over it), readable by its
// owner only: it holds the employees' rows. Throws std::runtime_error when it cannot.
void saveKeptStore(ErpSimulator& erp, const QString& path);
// restoreKeptStore() with the file's content; false, with nothing changed, when there is no file.
// Throws std::runtime_error for a file it cannot read or take back.
bool loadKeptStore(ErpSimulator& erp, const QString& path);

} // namespace valtora::erpsim
