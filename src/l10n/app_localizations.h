#pragma once

// The terminal speaks English and Spanish; one language is active for the whole application.
//
// Almost every text is written where it is used as tr("English text") and comes out in Spanish
// through the translation installed by installAppLocalization(). Code that needs to know the
// language itself (printed label sets, texts built outside views) asks AppLocalizations::of().
// Numbers and dates never follow the language: they keep the English (United States) conventions.

#include <QCoreApplication>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

namespace valtora {

class AppLocalizations {
    Q_DECLARE_TR_FUNCTIONS(valtora::AppLocalizations)

public:
    virtual ~AppLocalizations() = default;

    // "en" or "es".
    virtual QString languageCode() const = 0;
    bool isSpanish() const;

    // A text marked with QT_TRANSLATE_NOOP(context, englishSource), in this localisation's language:
    // the Spanish catalogue's translation for Spanish (the source when it has none), the source for
    // English. The text functions of the screens word their failures and notices through it.
    QString text(const char* context, const char* englishSource) const;

    // Shown when the optional history download of payouts or of transfers has finished.
    QString syncPayoutHistoryComplete(int count) const;
    QString syncIbtHistoryComplete(int count) const;

    // The active localisation. The application installs one at start-up; before that, English.
    // The context is accepted for symmetry with the views that ask; the language is global.
    static const AppLocalizations& of(const QObject* context = nullptr);

protected:
    AppLocalizations() = default;

private:
    // The text of the pair in this localisation's language.
    virtual QString translate(const char* englishSource) const = 0;
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    QString languageCode() const override;

private:
    QString translate(const char* englishSource) const override;
};

class AppLocalizationsEs final : public AppLocalizations {
public:
    QString languageCode() const override;

private:
    QString translate(const char* englishSource) const override;
};

// The loader the root view registers: which locales the terminal supports and the localisation of
// a supported one. The localisation never changes while the application runs.
class AppLocalizationsDelegate {
public:
    // English and Spanish, in that order, language only.
    static QList<QLocale> supportedLocales();
    // Deprecated language codes are normalised first ("iw" is Hebrew); true for any English or
    // Spanish locale, whatever its region.
    static bool isSupported(const QLocale& locale);
    static std::unique_ptr<AppLocalizations> load(const QLocale& locale);
    static bool shouldReload(const AppLocalizationsDelegate& previous);
};

// A new localisation for a supported locale; an unsupported one is a programming error
// (std::logic_error naming the locale).
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale);

// The locale the terminal uses for the operating system's preferred languages, in order of
// preference (QLocale::system().uiLanguages()): the first English or Spanish one of any region,
// else English.
QLocale resolveAppLocale(const QStringList& preferredLanguages);

} // namespace valtora
