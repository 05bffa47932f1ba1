// The words of every kind of synchronisation failure, in English and in Spanish: the ERP's own
// refusal stays as the ERP sent it, and nothing of a failure's technical text is ever in them.

#include "features/sync/view/sync_failure_text.h"

#include "l10n/app_localizations.h"

#include <QtTest>

using namespace valtora;

// Checks the sentence syncFailureText() builds from a SyncFailure and one language's
// localizations. A data table pairs each failure with its exact English and Spanish wording, and
// one test body compares both. Each language is looked up by locale and passed in, so no
// application-wide language has to be installed or put back. The metatype declaration lets a
// SyncFailure travel through the table as a column value.
Q_DECLARE_METATYPE(valtora::SyncFailure)

class TestSyncFailureText : public QObject {
    Q_OBJECT

private slots:
    void everyKindInBothLanguages_data()
    {
        QTest::addColumn<SyncFailure>("failure");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");

        using Kind = SyncFailure::Kind;
        // Only the sentence around the refusal is translated. The status code and the ERP's
        // English words must come out the same in both columns.
        QTest::newRow("ERP refusal")
            << SyncFailure::erpRefused(409, "Terminal 12 is blocked by head office.")
            << "Synchronization API returned HTTP 409: Terminal 12 is blocked by head office."
            << "La API de sincronización devolvió HTTP 409: Terminal 12 is blocked by head office.";
        QTest::newRow("ERP unavailable")
            << SyncFailure::of(Kind::erpUnavailable)
            << "The ERP could not be reached, or its answer could not be read. Synchronization will try again."
            << "No se pudo conectar con el ERP o no se pudo leer su respuesta. La sincronización lo intentará de "
               "nuevo.";
        QTest::newRow("not ready") << SyncFailure::of(Kind::notReady)
                                   << "The synchronization API is not ready for this tenant and terminal."
                                   << "La API de sincronización no está lista para este cliente y este terminal.";
        // The flag picks the API that is named: false gives the synchronization API, true, as in
        // the pay_out row below, the history API. The table name goes into the sentence
        // untranslated.
        QTest::newRow("download cursor") << SyncFailure::cursorStalled("rfid_tag", false)
                                         << "The synchronization API did not advance the rfid_tag cursor."
                                         << "La API de sincronización no avanzó el cursor de rfid_tag.";
        QTest::newRow("history cursor") << SyncFailure::cursorStalled("pay_out", true)
                                        << "The history API did not advance the pay_out cursor."
                                        << "La API de historial no avanzó el cursor de pay_out.";
        QTest::newRow("anything else")
            << SyncFailure::of(Kind::other)
            << "Synchronization could not finish. Try again; if it keeps failing, the details are in the terminal's "
               "log."
            << "La sincronización no pudo terminar. Inténtelo de nuevo; si vuelve a fallar, los detalles están en el "
               "registro del terminal.";
    }

    void everyKindInBothLanguages()
    {
        QFETCH(SyncFailure, failure);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        QCOMPARE(syncFailureText(*lookupAppLocalizations(QLocale(QLocale::English)), failure), english);
        QCOMPARE(syncFailureText(*lookupAppLocalizations(QLocale(QLocale::Spanish)), failure), spanish);
    }

    // A refusal's own words are the ERP's: a "%1" in them is text, never a place for something else.
    void anErpRefusalIsShownAsItCame()
    {
        // QString::arg() replaces the lowest numbered marker it finds, including one brought in by
        // an earlier arg() call. A message inserted before another value would therefore lose its
        // own %1. The lone % after 100 must survive too.
        const SyncFailure refusal = SyncFailure::erpRefused(422, "Field %1 of row %2 is 100% wrong.");
        QCOMPARE(syncFailureText(*lookupAppLocalizations(QLocale(QLocale::English)), refusal),
                 QStringLiteral("Synchronization API returned HTTP 422: Field %1 of row %2 is 100% wrong."));
    }
};

// The texts need no widgets, so the test runs on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(TestSyncFailureText)
#include "tst_sync_failure_text.moc"
