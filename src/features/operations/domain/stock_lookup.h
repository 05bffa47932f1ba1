#pragma once

// The ERP's live stock of one product across every branch, found by exact supplier reference or
// exact EAN, and the port the stock lookup screen calls.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace valtora {

enum class StockLookupMode { supplierReference, ean };

// One product at one branch. Rows of one answer may repeat a branch (one per product variant).
struct StockLookupRow {
    QString ean;
    QString description;
    QString suppRef;
    QString size;
    QString colour;
    qint64 branchId = 0; // at least 1
    QString branchName;
    std::optional<double> price;
    std::optional<double> promoPrice;
    double onHand = 0;
    double reserved = 0; // held for lay-bys at the branch
    double onOrder = 0;

    // On hand minus lay-by reserved; may be negative.
    double available() const { return onHand - reserved; }

    friend bool operator==(const StockLookupRow&, const StockLookupRow&) = default;
};

enum class StockLookupFailure { unavailable, rejected, invalidResponse };

class StockLookupException : public std::exception {
public:
    explicit StockLookupException(StockLookupFailure failure) : failure_(failure) {}
    StockLookupFailure failure() const noexcept { return failure_; }
    const char* what() const noexcept override;

private:
    StockLookupFailure failure_;
};

class OnlineStockLookup {
public:
    virtual ~OnlineStockLookup() = default;

    // The rows in the ERP's order; a blank value fails with `rejected` and sends nothing.
    virtual QCoro::Task<QList<StockLookupRow>> search(StockLookupMode mode, QString value) = 0;
};

} // namespace valtora
