#include "l10n/app_localizations.h"

#include "l10n/app_translations.h"

#include <stdexcept>

namespace valtora {

namespace {

const char* const payoutHistoryComplete =
    QT_TRANSLATE_NOOP("valtora::AppLocalizations", "Historical payout download complete: %1 records downloaded.");
const char* const ibtHistoryComplete =
    QT_TRANSLATE_NOOP("valtora::AppLocalizations", "Historical IBT download complete: %1 records downloaded.");

QString languageOf(const QLocale& locale)
{
    // QLocale already maps deprecated codes ("iw", "in", "ji") onto the current languages.
    return QLocale::languageToCode(locale.language());
}

} // namespace

bool AppLocalizations::isSpanish() const
{
    return dynamic_cast<const AppLocalizationsEs*>(this) != nullptr;
}

QString AppLocalizations::text(const char* context, const char* englishSource) const
{
    if (!isSpanish()) return QString::fromUtf8(englishSource);
    // Read from the Spanish catalogue itself, not from whatever translator happens to be
    // installed, so that a Spanish localisation speaks Spanish on its own.
    const QString spanish = spanishAppCatalogue().translate(context, englishSource);
    return spanish.isEmpty() ? QString::fromUtf8(englishSource) : spanish;
}

QString AppLocalizations::syncPayoutHistoryComplete(int count) const
{
    // arg(int) writes plain decimal digits: no thousands separator in either language.
    return translate(payoutHistoryComplete).arg(count);
}

QString AppLocalizations::syncIbtHistoryComplete(int count) const
{
    return translate(ibtHistoryComplete).arg(count);
}

QString AppLocalizationsEn::languageCode() const
{
    return QStringLiteral("en");
}

QString AppLocalizationsEn::translate(const char* englishSource) const
{
    return QString::fromUtf8(englishSource);
}

QString AppLocalizationsEs::languageCode() const
{
    return QStringLiteral("es");
}

QString AppLocalizationsEs::translate(const char* englishSource) const
{
    return text("valtora::AppLocalizations", englishSource);
}

QList<QLocale> AppLocalizationsDelegate::supportedLocales()
{
    return {QLocale(QLocale::English), QLocale(QLocale::Spanish)};
}

bool AppLocalizationsDelegate::isSupported(const QLocale& locale)
{
    const QString language = languageOf(locale);
    return language == QLatin1String("en") || language == QLatin1String("es");
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const QLocale& locale)
{
    return lookupAppLocalizations(locale);
}

bool AppLocalizationsDelegate::shouldReload(const AppLocalizationsDelegate& /*previous*/)
{
    return false;
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale)
{
    const QString language = languageOf(locale);
    if (language == QLatin1String("en")) return std::make_unique<AppLocalizationsEn>();
    if (language == QLatin1String("es")) return std::make_unique<AppLocalizationsEs>();
    throw std::logic_error("AppLocalizations has no localisation for the locale \"" + locale.name().toStdString() +
                           "\"; only en and es are supported.");
}

QLocale resolveAppLocale(const QStringList& preferredLanguages)
{
    for (const QString& tag : preferredLanguages) {
        const QLocale locale(tag);
        // QLocale("xx") of an unknown tag is the C locale, which is neither language.
        if (AppLocalizationsDelegate::isSupported(locale)) return QLocale(locale.language());
    }
    return QLocale(QLocale::English);
}

} // namespace valtora
