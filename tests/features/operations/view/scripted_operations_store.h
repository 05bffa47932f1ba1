/*
 * Answers the repository's calls from memory, steered and observed through public fields. Each
 * call counts itself first, then runs its failure hook if one is set, and only then builds an
 * answer, so failed calls are counted too. A test sets matches, details and hooks before the
 * screen acts, and reads the counters and last arguments afterwards.
 */
#pragma once

// A stand-in operations store for the screen tests: the lookup answers a generated page of a given
// number of matches, details and tag changes answer what the test scripted, and every call is
// counted.

#include "features/operations/domain/local_operations_repository.h"
#include "features/operations/domain/operations_exceptions.h"

#include <algorithm>
#include <functional>

namespace valtora::test {

class ScriptedOperationsStore final : public LocalOperationsRepository {
public:
    QCoro::Task<InvoiceLookupResult> lookupInvoices(qint64 branchId, int page, int, QString code) override
    {
        ++lookups;
        lastBranch = branchId;
        lastCode = code;
        // The hook has to throw to make the call fail; if it returns, the answer follows as usual.
        // The exception reaches the caller when it awaits the task.
        if (lookupFailure) lookupFailure();
        InvoiceLookupResult result;
        result.total = matches;
        // Pages count from 0. With 120 matches and 50 to a page, page 2 covers 100 to 119.
        const int first = page * InvoiceLookupResult::pageSize;
        for (int i = first; i < std::min(matches, first + InvoiceLookupResult::pageSize); ++i) {
            InvoiceLookupRow row;
            row.invoiceNo = QStringLiteral("INV%1").arg(i, 4, 10, QLatin1Char('0'));
            row.date = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
            row.productDescription = QStringLiteral("Leather belt");
            // The index decides the row's content: odd rows have their own description, row 2 has
            // none at all, and rows 0, 3, 6 and so on belong to Ann.
            if (i % 2 == 1) row.lineDescription = QStringLiteral("Belt, engraved");
            if (i == 2) row.productDescription.reset();
            if (i % 3 == 0) row.firstName = QStringLiteral("Ann");
            row.quantity = 1;
            row.lineTotalAt = 115;
            result.rows.append(row);
        }
        co_return result;
    }

    QCoro::Task<InvoiceDetails> loadInvoiceDetails(qint64, QString invoiceNo) override
    {
        ++detailLoads;
        if (detailsFailure) detailsFailure();
        // Works on a copy, so the scripted details stay unchanged while the answer carries the
        // number asked for.
        InvoiceDetails found = details;
        found.header.invoiceNo = invoiceNo;
        co_return found;
    }

    QCoro::Task<RfidMutationResult> mutateRfidTag(RfidTagAction action, QString authCode, QString reason,
                                                  LocalEmployee employee, QString tagId,
                                                  TerminalRegistration terminal) override
    {
        ++mutations;
        lastAction = action;
        lastAuthCode = authCode;
        lastReason = reason;
        lastEmployee = employee;
        lastTerminal = terminal;
        if (mutationFailure) mutationFailure();
        RfidMutationResult result;
        result.outcome =
            action == RfidTagAction::disable ? RfidMutationOutcome::disabled : RfidMutationOutcome::rehabbed;
        // " ab12 " comes back as "AB12".
        result.snapshot.tagId = tagId.trimmed().toUpper();
        result.snapshot.ean = QStringLiteral("6009001");
        result.snapshot.branchId = terminal.branchId;
        result.authoriser.displayName = QStringLiteral("Sam Super");
        co_return result;
    }

    int matches = 0;
    int lookups = 0;
    qint64 lastBranch = 0;
    QString lastCode;
    std::function<void()> lookupFailure;

    InvoiceDetails details;
    int detailLoads = 0;
    std::function<void()> detailsFailure;

    int mutations = 0;
    RfidTagAction lastAction = RfidTagAction::rehab;
    QString lastAuthCode;
    QString lastReason;
    LocalEmployee lastEmployee;
    TerminalRegistration lastTerminal;
    std::function<void()> mutationFailure;
};

} // namespace valtora::test
