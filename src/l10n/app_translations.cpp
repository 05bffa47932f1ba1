/*
 * Holds the application's active language in one function-local object and switches it on request.
 * installAppLocalization takes out the previous translators, loads the catalogues for the new
 * language and replaces the active localisation, which AppLocalizations::of then returns. The
 * catalogue behind spanishAppCatalogue is a separate instance that is never installed, so Spanish
 * texts can be read whatever language is active.
 */
#include "l10n/app_translations.h"

#include "core/support/logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <memory>

namespace valtora {

namespace {

// Owns the translators, because Qt keeps only a pointer to an installed one. The defaults describe
// English, the state before the first installation.
struct InstalledLanguage {
    std::unique_ptr<AppLocalizations> localizations = std::make_unique<AppLocalizationsEn>();
    std::unique_ptr<QTranslator> appCatalogue;
    std::unique_ptr<QTranslator> qtCatalogue;
    bool qtCatalogueFound = true;
};

InstalledLanguage& installed()
{
    static InstalledLanguage language;
    return language;
}

// The translator is withdrawn from the application before it is destroyed; an empty pointer is
// accepted.
void remove(std::unique_ptr<QTranslator>& translator)
{
    if (translator) QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

} // namespace

QString spanishAppCatalogueResource()
{
    return QStringLiteral(":/i18n/valtora_pos_es.qm");
}

const QTranslator& spanishAppCatalogue()
{
    static const std::unique_ptr<QTranslator> catalogue = [] {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(spanishAppCatalogueResource())) {
            qCCritical(logging::app) << "The embedded Spanish catalogue" << spanishAppCatalogueResource()
                                     << "could not be loaded; Spanish texts fall back to English.";
        }
        // Returned even when loading failed: an empty translator finds nothing, and
        // AppLocalizations::text then uses the English source.
        return translator;
    }();
    return *catalogue;
}

const AppLocalizations& AppLocalizations::of(const QObject* /*context*/)
{
    return *installed().localizations;
}

const AppLocalizations& installAppLocalization(const QLocale& locale)
{
    // Done first because it throws for an unsupported locale, and the installed language is then
    // still untouched.
    auto localizations = lookupAppLocalizations(locale);
    InstalledLanguage& language = installed();
    remove(language.appCatalogue);
    remove(language.qtCatalogue);
    language.qtCatalogueFound = true;

    // Whatever the language, numbers and dates are written the English (United States) way, also
    // by validators and spin boxes that consult the default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    if (localizations->isSpanish()) {
        auto app = std::make_unique<QTranslator>();
        if (app->load(spanishAppCatalogueResource())) {
            QCoreApplication::installTranslator(app.get());
            language.appCatalogue = std::move(app);
        } else {
            qCCritical(logging::app) << "The embedded Spanish catalogue could not be loaded.";
        }

        auto qt = std::make_unique<QTranslator>();
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (qt->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            // Qt searches the most recently installed translator first, so this catalogue is
            // consulted before the application's own.
            QCoreApplication::installTranslator(qt.get());
            language.qtCatalogue = std::move(qt);
        } else {
            language.qtCatalogueFound = false;
            qCWarning(logging::app) << "Qt's Spanish catalogue qtbase_es.qm is not in" << folder
                                    << "; standard dialogs stay in English.";
        }
    }
    // Destroys the previous localisation, so a reference obtained earlier from of() must not be
    // used after this call.
    language.localizations = std::move(localizations);
    return *language.localizations;
}

const AppLocalizations& installSystemAppLocalization()
{
    return installAppLocalization(resolveAppLocale(QLocale::system().uiLanguages()));
}

bool qtCatalogueInstalled()
{
    return installed().qtCatalogueFound;
}

} // namespace valtora
