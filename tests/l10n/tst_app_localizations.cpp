/*
 * Checks how the application picks its language and what a user then reads. Data-driven slots feed
 * locale names through the support test, the lookup and the resolution of a preference list; later
 * slots install a language and read texts back from the application's catalogue, Qt's own
 * catalogue and the default number format. The installed language is shared by the whole process,
 * so slots that depend on one install it themselves and cleanup() puts English back. The last slot
 * reads the catalogue's XML source instead.
 */
#include "l10n/app_localizations.h"
#include "l10n/app_translations.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

#include <stdexcept>

using namespace valtora;

class TestAppLocalizations : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and every data row, also when a check has failed
    // and returned early, so no installed language leaks into the next one.
    void cleanup() { installAppLocalization(QLocale(QLocale::English)); }

    void membersInsertTheCountAsPlainDigits_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("payouts");
        QTest::addColumn<QString>("transfers");
        QTest::newRow("en 0") << "en" << 0 << "Historical payout download complete: 0 records downloaded."
                              << "Historical IBT download complete: 0 records downloaded.";
        QTest::newRow("es 0") << "es" << 0 << "Descarga de pagos históricos completada: 0 registros descargados."
                              << "Descarga de transferencias históricas completada: 0 registros descargados.";
        // Five digits show that no grouping separator is inserted: the count must read 12345, not
        // 12,345 or 12.345.
        QTest::newRow("en 12345") << "en_GB" << 12345
                                  << "Historical payout download complete: 12345 records downloaded."
                                  << "Historical IBT download complete: 12345 records downloaded.";
        QTest::newRow("es 12345") << "es_ES" << 12345
                                  << "Descarga de pagos históricos completada: 12345 registros descargados."
                                  << "Descarga de transferencias históricas completada: 12345 registros descargados.";
    }

    void membersInsertTheCountAsPlainDigits()
    {
        QFETCH(QString, locale);
        QFETCH(int, count);
        // Whatever language is installed, a localisation speaks its own.
        installAppLocalization(QLocale(locale.startsWith(QLatin1String("es")) ? QLocale::English : QLocale::Spanish));
        // For the row es_ES, English is installed at this point and the Spanish sentence is still
        // expected, so the text cannot come from the installed language.
        const auto localizations = lookupAppLocalizations(QLocale(locale));
        QTEST(localizations->syncPayoutHistoryComplete(count), "payouts");
        QTEST(localizations->syncIbtHistoryComplete(count), "transfers");
    }

    void isSupported_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("supported");
        QTest::newRow("English") << "en" << true;
        QTest::newRow("English, Great Britain") << "en_GB" << true;
        QTest::newRow("Spanish") << "es" << true;
        QTest::newRow("Spanish, Mexico") << "es_MX" << true;
        QTest::newRow("Spanish, Latin America") << "es-419" << true;
        QTest::newRow("French") << "fr" << false;
        QTest::newRow("Portuguese") << "pt_BR" << false;
        QTest::newRow("deprecated Hebrew code") << "iw" << false;
        QTest::newRow("C") << "C" << false;
    }

    void isSupported()
    {
        QFETCH(QString, locale);
        QTEST(AppLocalizationsDelegate::isSupported(QLocale(locale)), "supported");
    }

    void lookupGivesTheLanguagesImplementation()
    {
        QCOMPARE(lookupAppLocalizations(QLocale(QStringLiteral("en_ZA")))->languageCode(), QStringLiteral("en"));
        QVERIFY(!lookupAppLocalizations(QLocale(QStringLiteral("en_ZA")))->isSpanish());
        const auto spanish = lookupAppLocalizations(QLocale(QStringLiteral("es_AR")));
        QVERIFY(dynamic_cast<const AppLocalizationsEs*>(spanish.get()) != nullptr);
        QVERIFY(spanish->isSpanish());
        QVERIFY(AppLocalizationsDelegate::load(QLocale(QStringLiteral("es")))->isSpanish());
        QVERIFY(!AppLocalizationsDelegate::shouldReload(AppLocalizationsDelegate()));
        const QList<QLocale> supported = AppLocalizationsDelegate::supportedLocales();
        // A failed QCOMPARE leaves the function, so the size is settled before the two entries are
        // indexed. Their order is part of the check: English, then Spanish.
        QCOMPARE(supported.size(), 2);
        QCOMPARE(supported[0].language(), QLocale::English);
        QCOMPARE(supported[1].language(), QLocale::Spanish);
    }

    void lookupOfAnUnsupportedLocaleIsAProgrammingError()
    {
        try {
            lookupAppLocalizations(QLocale(QStringLiteral("fr_FR")));
            QFAIL("French was accepted");
        } catch (const std::logic_error& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QLatin1String("fr_FR")), error.what());
        }
    }

    void resolveAppLocale_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("language");
        QTest::newRow("Spanish of any region first") << QStringList{"es-CO", "en-US"} << "es";
        QTest::newRow("French then Spanish") << QStringList{"fr-FR", "es-ES"} << "es";
        // The list is in order of preference: fr is passed over, en-GB matches next and es comes
        // too late, so the result is en.
        QTest::newRow("French then English then Spanish") << QStringList{"fr", "en-GB", "es"} << "en";
        QTest::newRow("French alone") << QStringList{"fr-FR"} << "en";
        QTest::newRow("nothing") << QStringList{} << "en";
        QTest::newRow("C locale") << QStringList{"C"} << "en";
    }

    void resolveAppLocale()
    {
        QFETCH(QStringList, preferred);
        // The qualifier is needed because this slot has the same name and would hide the free
        // function. Only the language code is compared, so es-CO counts as es.
        QTEST(QLocale::languageToCode(valtora::resolveAppLocale(preferred).language()), "language");
    }

    void spanishComesFromTheEmbeddedCatalogue()
    {
        QVERIFY(QFile::exists(spanishAppCatalogueResource()));
        QVERIFY(!spanishAppCatalogue().isEmpty());
        const char* source = "Historical IBT download complete: %1 records downloaded.";
        // translate() hands back the source text when no installed translator knows it, so
        // equality means Spanish is not active yet. The %1 stays, since nothing fills it here.
        QCOMPARE(QCoreApplication::translate("valtora::AppLocalizations", source), QString::fromUtf8(source));

        const AppLocalizations& spanish = installAppLocalization(QLocale(QStringLiteral("es_ES")));
        QVERIFY(spanish.isSpanish());
        QVERIFY(AppLocalizations::of(this).isSpanish());
        QCOMPARE(QCoreApplication::translate("valtora::AppLocalizations", source),
                 QStringLiteral("Descarga de transferencias históricas completada: %1 registros descargados."));

        installAppLocalization(QLocale(QLocale::English));
        QVERIFY(!AppLocalizations::of(this).isSpanish());
        QCOMPARE(QCoreApplication::translate("valtora::AppLocalizations", source), QString::fromUtf8(source));
    }

    void qtsOwnButtonsFollowTheLanguage()
    {
        installAppLocalization(QLocale(QStringLiteral("es")));
        // Standard button texts come from Qt's catalogue, not the application's. Checking it first
        // makes a missing package fail by name instead of as a wrong label.
        QVERIFY2(qtCatalogueInstalled(), "qtbase_es.qm missing: install qt6-translations-l10n");
        {
            QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        }
        installAppLocalization(QLocale(QStringLiteral("en")));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    }

    void numbersKeepEnglishConventionsInSpanish()
    {
        installAppLocalization(QLocale(QStringLiteral("es_ES")));
        // A default-constructed QLocale takes the application's default locale, so this reads what
        // the installation left there. 1234.5 with two decimals must give 1,234.50, although
        // Spanish writes a decimal comma.
        QCOMPARE(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1,234.50"));
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
    }

    // Every text of the catalogue is translated, keeps its placeholders and its closing ellipsis;
    // a text added to the code and extracted with `update_translations` fails here until it is.
    void catalogueIsComplete()
    {
        QFile file(QStringLiteral(VALTORA_SPANISH_CATALOGUE_SOURCE));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString context;
        QString source;
        int messages = 0;
        const QRegularExpression placeholder(QStringLiteral("%\\d+|%n"));
        // Sorting makes the comparison ignore word order but not number: "%2 de %1" matches "%1 of
        // %2", while a source that uses %1 twice needs it twice in the translation.
        const auto placeholders = [&placeholder](const QString& text) {
            QStringList found;
            for (auto it = placeholder.globalMatch(text); it.hasNext();) found << it.next().captured();
            found.sort();
            return found;
        };
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            // readElementText() stops on the end tag of the same element, so the name tests below
            // still see "name" and go on to the next round. Context and source keep their values
            // until the translation that belongs to them arrives.
            if (xml.name() == QLatin1String("name")) context = xml.readElementText();
            if (xml.name() == QLatin1String("source")) source = xml.readElementText();
            if (xml.name() != QLatin1String("translation")) continue;
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const QString translation = xml.readElementText();
            if (type == QLatin1String("vanished") || type == QLatin1String("obsolete")) continue;
            ++messages;
            const QString where = context + QStringLiteral(": \"") + source + QStringLiteral("\"");
            QVERIFY2(type != QLatin1String("unfinished"), qPrintable(where + QStringLiteral(" is not translated")));
            QVERIFY2(!translation.isEmpty(), qPrintable(where + QStringLiteral(" has an empty translation")));
            QVERIFY2(placeholders(translation) == placeholders(source),
                     qPrintable(where + QStringLiteral(" loses or adds a placeholder")));
            // 0x2026 is the single ellipsis character; three full stops do not count as one. Both
            // texts must end in it or neither.
            QVERIFY2(source.endsWith(QChar(0x2026)) == translation.endsWith(QChar(0x2026)),
                     qPrintable(where + QStringLiteral(" changes the closing ellipsis")));
        }
        // A parse error also ends the loop, since atEnd() turns true then, so a damaged file has
        // to be told apart from a finished one.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(messages > 0);
    }
};

QTEST_MAIN(TestAppLocalizations)
#include "tst_app_localizations.moc"
