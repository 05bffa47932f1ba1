#pragma once

// Where a new transaction's key comes from: a version 4 UUID as text (lower-case, no braces). A
// sale, a payment on account or a return is known on the terminal and at the ERP by that key, so
// the application makes one source and every screen and workflow takes its keys from it; a test
// gives a source that answers the keys it chose.

#include <QString>
#include <QUuid>

namespace valtora {

class TransactionIdSource {
public:
    virtual ~TransactionIdSource() = default;
    // A key no transaction has had before.
    virtual QString next() = 0;
};

// The terminal's own source: random (version 4) UUIDs.
class RandomTransactionIdSource final : public TransactionIdSource {
public:
    QString next() override { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
};

} // namespace valtora
