#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

namespace valtora {

// The branch terminal this installation is registered as, read from its `branch_terminal` row, the
// row's branch and the `config` row. The three switches are on only when their column holds 1.
struct TerminalRegistration {
    qint64 id = 0;       // branch_terminal.id
    qint64 branchId = 0; // branch_terminal.branch_id
    QString branchName;  // branch.branch_name, trimmed; empty when the column is empty
    qint64 terminalNo = 0;
    bool useDebtor = false; // debtor payments and debtor returns are offered
    bool useLayBuy = false; // lay-by payments are offered
    bool useRefund = false; // returns are offered

    friend bool operator==(const TerminalRegistration&, const TerminalRegistration&) = default;
};

inline size_t qHash(const TerminalRegistration& registration, size_t seed = 0) noexcept
{
    return qHashMulti(seed, registration.id, registration.branchId, registration.branchName, registration.terminalNo,
                      registration.useDebtor, registration.useLayBuy, registration.useRefund);
}

} // namespace valtora
