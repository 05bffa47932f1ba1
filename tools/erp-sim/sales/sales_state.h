#pragma once

#include <QHash>
#include <QJsonObject>
#include <QRecursiveMutex>
#include <QString>

#include <optional>

namespace valtora::erpsim {

class ErpSimSync;

// What a sale asks the ERP directly: credit notes by number, and the creation of customers, which
// then reach the terminal through synchronisation (they are rows of the sync side's `customer`
// table). Safe to use from any thread.
class ErpSimSales {
public:
    explicit ErpSimSales(ErpSimSync& sync);

    // The credit note answered, as it stands, to lookups of its number (compared trimmed, ignoring
    // letter case). `note` is the answer's "creditNote" object; its "credNoteNumber" names it.
    void putCreditNote(const QJsonObject& note);
    // Forgets every credit note.
    void clearCreditNotes();
    // The stored note of the number, or none.
    std::optional<QJsonObject> creditNote(const QString& number) const;

    // POST /api/native-pos/customers: creates the customer of the request as a synchronised
    // `customer` row whose guid is the request id, or answers the customer already created for
    // that id. Throws ErpSimSyncRefusal (400) for a request without a valid id or without a name.
    QJsonObject createCustomer(const QJsonObject& request);
    // The number of customers created (not counting answers repeated for a known request id).
    int createdCustomers() const;

private:
    ErpSimSync& sync_;
    // The store's one lock.
    QRecursiveMutex& mutex_;
    QHash<QString, QJsonObject> creditNotes_;
    int created_ = 0;
};

// GET /api/invoice/credit-note and POST /api/native-pos/customers (device session).
class ErpSimulator;
void addSalesEndpoints(ErpSimulator& simulator, ErpSimSales& sales);

} // namespace valtora::erpsim
