#pragma once

// The root view: the company theme, the English and Spanish localisations and, as its home, the
// resource gate.

#include "app/operational_database_gate_environment.h"

#include <QLocale>
#include <QWidget>

#include <optional>

namespace valtora {

class CompanyThemeTransition;
struct CompanyTheme;
class OperationalDatabaseGate;

// The language VALTORA_LANGUAGE asks for ("en" or "es", any case, blanks ignored), or none when
// it is unset or names another language (logged). Lets a tester run either language on any system.
std::optional<QLocale> languageOverride();

// Installs the localisation of the override, else of the operating system's preferred languages.
void installStartUpLocalization();

class SqlitePosApp : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1280, 800};
    static constexpr QSize minimumWindowSize{480, 560};

    // Applies the company theme to the application and installs the language before the gate's
    // pages are made. The environment is the gate's (the terminal's own by default).
    explicit SqlitePosApp(OperationalDatabaseGateEnvironment environment = {}, QWidget* parent = nullptr);

    OperationalDatabaseGate* gate() const { return gate_; }

    // Changes the application's theme, animated over 200 ms.
    void setTheme(const CompanyTheme& theme);
    CompanyThemeTransition* themeTransition() const { return themeTransition_; }

private:
    OperationalDatabaseGate* gate_ = nullptr;
    CompanyThemeTransition* themeTransition_ = nullptr;
};

} // namespace valtora
