#pragma once

// Stand-ins for the label store and the label printer of the print barcodes page: products are
// found in a map, the settings can be held back until the test lets them through, and every
// preparation and print is recorded.

#include "barcode_samples.h"
#include "features/barcodes/domain/barcode_printing_ports.h"

#include <QMap>
#include <QObject>

#include <QCoro/QCoroSignal>

#include <optional>
#include <stdexcept>

namespace valtora::test {

class SettingsGate : public QObject {
    Q_OBJECT

signals:
    void opened();
};

class FakeBarcodeRepository final : public BarcodePrintingRepository {
public:
    struct Prepared {
        QString code;
        QList<BarcodeQueueEntry> queue;
        BarcodePriceMode mode = BarcodePriceMode::price;
        BarcodeLabelSettings settings;
    };

    bool holdSettings = false;
    SettingsGate gate;
    std::optional<BarcodeFailure> settingsFailure;
    BarcodeLabelSettings settings{QStringLiteral("Zebra ZD421"), 55, 30, 1, 2};
    QMap<QString, BarcodeProduct> products;
    std::optional<BarcodeFailure> prepareFailure;
    QList<Prepared> prepared;

    QCoro::Task<BarcodeLabelSettings> loadSettings(TerminalRegistration) override
    {
        if (holdSettings) co_await qCoro(&gate, &SettingsGate::opened);
        if (settingsFailure) throw BarcodeException::of(*settingsFailure);
        co_return settings;
    }

    QCoro::Task<BarcodeProduct> findByEan(QString ean) override
    {
        const QString trimmed = ean.trimmed();
        if (trimmed.isEmpty()) throw BarcodeException::of(BarcodeFailure::invalidBarcode);
        if (!products.contains(trimmed)) throw BarcodeException::of(BarcodeFailure::notFound);
        co_return products.value(trimmed);
    }

    QCoro::Task<BarcodePrintJob> prepare(QString code, QList<BarcodeQueueEntry> queue, BarcodePriceMode mode,
                                         BarcodeLabelSettings given, TerminalRegistration) override
    {
        prepared.append(Prepared{code, queue, mode, given});
        if (prepareFailure) throw BarcodeException::of(*prepareFailure);
        co_return BarcodePrintJob{given, queue};
    }
};

class RecordingLabelPrinter final : public BarcodeLabelPrinter {
public:
    QList<std::pair<BarcodePrintJob, QString>> printed;
    std::optional<BarcodeFailure> failure;
    // A fault that is none of the feature's failures (a broken driver, say).
    bool fault = false;

    QCoro::Task<void> printLabels(BarcodePrintJob job, QString jobName) override
    {
        if (failure) throw BarcodeException::of(*failure);
        if (fault) throw std::runtime_error("The print spooler is gone.");
        printed.append({std::move(job), std::move(jobName)});
        co_return;
    }
};

} // namespace valtora::test
