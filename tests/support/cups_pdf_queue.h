#pragma once

// The CUPS PDF queue the end-to-end printing tests print to (scripts/start-cups-pdf sets it up),
// and the folder where its PDF files arrive.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QSet>
#include <QString>
#include <QThread>

namespace valtora::test {

inline const QString cupsPdfQueue = QStringLiteral("ValtoraPDF");

// Under CI=true every end-to-end test must run: ctest counts a skipped test as passed, so a missing
// service there fails the test instead of skipping it.
inline bool endToEndServicesRequired()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

inline bool cupsPdfQueueMissing()
{
    return QPrinterInfo::printerInfo(cupsPdfQueue).isNull();
}

} // namespace valtora::test

// In a test function (initTestCase, usually): without the CUPS PDF queue the test fails under
// CI=true and skips elsewhere, with `how` saying how to get the queue.
#define VALTORA_REQUIRE_CUPS_PDF_QUEUE(how)                                                                      \
    do {                                                                                                         \
        if (::valtora::test::cupsPdfQueueMissing()) {                                                            \
            if (::valtora::test::endToEndServicesRequired())                                                     \
                QFAIL("No CUPS PDF queue \"ValtoraPDF\", and under CI=true an end-to-end test must run: " how); \
            QSKIP("No CUPS PDF queue \"ValtoraPDF\": " how);                                                     \
        }                                                                                                        \
    } while (false)

namespace valtora::test {

// cups-pdf writes to "${HOME}/PDF" of the job's owner unless configured otherwise.
inline QString cupsPdfFolder()
{
    const QString configured = qEnvironmentVariable("VALTORA_CUPS_PDF_OUT");
    return configured.isEmpty() ? QDir::home().filePath(QStringLiteral("PDF")) : configured;
}

inline QSet<QString> pdfsIn(const QString& folder)
{
    QSet<QString> found;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        found.insert(info.absoluteFilePath());
    return found;
}

// The new PDF whose name carries `marker`, once cups-pdf has finished writing it (bounded wait; the
// caller's events keep being handled meanwhile).
inline QString awaitPdf(const QString& folder, const QSet<QString>& before, const QString& marker)
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        for (const QString& path : pdfsIn(folder) - before) {
            if (!QFileInfo(path).fileName().contains(marker)) continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed().endsWith("%%EOF")) return path;
        }
        QCoreApplication::processEvents();
        QThread::msleep(200);
    }
    return QString();
}

} // namespace valtora::test
