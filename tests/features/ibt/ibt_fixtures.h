/*
 * Each call hands out a fresh value, so a test can change one without affecting another. The
 * values meet in ibtCommand, which joins the terminal registration, the employee and the shift
 * with the lines its caller supplies.
 */
#pragma once

// Values the transfer tests share: the seeded terminal of TerminalDatabase (branch 10, terminal row
// 20, terminal 2), its employee and shift, and transfer lines built from short texts.

#include "support/terminal_database.h"

#include "features/ibt/domain/ibt_commands.h"
#include "support/decimal.h"

#include <QString>

namespace valtora::test {

inline LocalEmployee ibtEmployee()
{
    return LocalEmployee{.id = 5, .loginName = QStringLiteral("thandi"), .displayName = QStringLiteral("Thandi Nkosi")};
}

inline LocalShift ibtShift()
{
    LocalShift shift;
    shift.id = 3;
    shift.shiftNo = QStringLiteral("SFTJHB2Z-000041");
    // Local time, because no time zone is given; the fixed clock of IbtWire says 08:00 UTC, which
    // is the same moment only on a machine set to UTC.
    shift.startTime = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
    shift.branchId = TerminalDatabase::branchId;
    shift.terminalNo = TerminalDatabase::terminalNo;
    return shift;
}

inline IbtProduct ibtProduct(qint64 id, const char* ean, const char* cost = "9.99", const char* vatPerc = "15")
{
    IbtProduct product;
    product.id = id;
    product.ean = QString::fromLatin1(ean);
    product.description = QStringLiteral("Product %1").arg(id);
    product.cost = dec(cost);
    // The price follows the cost: the default 9.99 gives 14.99.
    product.price = dec(cost) + dec("5");
    product.vatPerc = dec(vatPerc);
    product.vatId = 1;
    return product;
}

inline IbtRfidTag ibtTag(qint64 id, const char* tagId, qint64 productId)
{
    return IbtRfidTag{id, QString::fromLatin1(tagId), productId, QString()};
}

inline CreateIbtCommand ibtCommand(QList<IbtDraftLine> lines, qint64 destination = 11)
{
    CreateIbtCommand command;
    command.terminal = TerminalDatabase::registration();
    command.employee = ibtEmployee();
    command.shift = ibtShift();
    command.destinationBranchId = destination;
    command.authoriserCode = QStringLiteral("4826");
    command.lines = std::move(lines);
    // The blanks around the reference and the remarks matter: whoever compares them with stored or
    // sent text must know whether they were trimmed.
    command.reference = QStringLiteral("  REF-7 ");
    command.remarks = QStringLiteral(" fragile ");
    return command;
}

} // namespace valtora::test
