#pragma once

// Installing the application's language: the terminal's own Spanish catalogue, compiled from
// translations/valtora_pos_es.ts and embedded, and Qt's own catalogue (qtbase_es.qm from the Qt
// installation, Debian package qt6-translations-l10n) so that standard buttons and dialogs speak
// the same language. The English texts are the source texts, so English needs no catalogue.

#include "l10n/app_localizations.h"

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace valtora {

// The resource holding the terminal's Spanish catalogue.
QString spanishAppCatalogueResource();

// The terminal's Spanish catalogue, loaded once from the resource. An empty translator when the
// resource is missing (a build fault, logged once).
const QTranslator& spanishAppCatalogue();

// Makes the language of `locale`, which must be supported (see AppLocalizationsDelegate), the
// application's language: replaces the translators installed by an earlier call, installs the
// catalogues of that language and makes the matching AppLocalizations the active one. Widgets
// receive QEvent::LanguageChange. It also fixes the default QLocale to English (United States):
// numbers and dates keep those conventions in both languages. Needs a QCoreApplication.
const AppLocalizations& installAppLocalization(const QLocale& locale);

// installAppLocalization for the operating system's preferred languages (resolveAppLocale).
const AppLocalizations& installSystemAppLocalization();

// Whether Qt's own catalogue of the active language is installed (always true for English).
bool qtCatalogueInstalled();

} // namespace valtora
