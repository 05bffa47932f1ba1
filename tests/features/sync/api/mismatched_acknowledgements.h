#pragma once

// Upload answers that do not match their batch, as rewrites of erp-sim's next acknowledgements:
// one acknowledgement fewer, a key twice, a key not in the batch. Every one must fail the whole
// batch as an incomplete acknowledgement, whoever runs the upload. The rewrites expect a batch of
// two or more from the fixture device "dev-1".

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace valtora::test {

using AcknowledgementRewrite = std::function<QJsonArray(const QJsonArray&)>;

// The data rows of a test that takes an AcknowledgementRewrite in the column "rewrite".
inline void addMismatchedAcknowledgementRows()
{
    QTest::addColumn<AcknowledgementRewrite>("rewrite");
    QTest::newRow("one acknowledgement fewer") << AcknowledgementRewrite([](const QJsonArray& acks) {
        QJsonArray out = acks;
        out.removeLast();
        return out;
    });
    QTest::newRow("a key twice") << AcknowledgementRewrite([](const QJsonArray& acks) {
        QJsonArray out = acks;
        out.replace(1, acks.first());
        return out;
    });
    QTest::newRow("a key not in the batch") << AcknowledgementRewrite([](const QJsonArray& acks) {
        QJsonArray out = acks;
        QJsonObject first = out.first().toObject();
        first.insert(QStringLiteral("idempotencyKey"), QStringLiteral("dev-1:POST_INVOICE:other"));
        out.replace(0, first);
        return out;
    });
}

} // namespace valtora::test
