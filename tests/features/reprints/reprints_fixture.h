#pragma once

// Small helpers of the reprint tests: the failure a task ends with, in a word, and the seeded
// terminal database (branch 10) with the rows reprints read.

#include "features/reprints/domain/reprints.h"
#include "support/await.h"

#include <QString>

namespace valtora::test {

inline ReprintRequest reprintRequest(ReprintKind kind, const QString& number, int copies = 1,
                                     ReprintFormat format = ReprintFormat::slip,
                                     std::optional<QString> customerNo = std::nullopt)
{
    ReprintRequest request;
    request.kind = kind;
    request.number = number;
    request.copies = copies;
    request.format = format;
    request.customerNo = std::move(customerNo);
    return request;
}

// "unauthorised", "notFound", ... or "ok"; "other:<what>" for any other error.
template <typename T> QString reprintOutcome(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const ReprintException& e) {
        return toText(e.failure());
    } catch (const std::exception& e) {
        return QStringLiteral("other:") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}

} // namespace valtora::test
