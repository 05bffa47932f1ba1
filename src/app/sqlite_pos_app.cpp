/*
 * Sets up what is application-wide (theme, keyboard activation, wheel scrolling, language) and
 * then places the gate as the window's whole content. The language comes from VALTORA_LANGUAGE if
 * that names a supported one, otherwise from the system. Later theme changes go through the
 * transition object instead of being applied directly.
 */
#include "app/sqlite_pos_app.h"

#include "app/operational_database_gate.h"
#include "core/support/logging.h"
#include "l10n/app_localizations.h"
#include "l10n/app_translations.h"
#include "ui/focus/page_focus.h"
#include "ui/focus/wheel_scrolling.h"
#include "ui/theme/company_theme.h"
#include "ui/theme/company_theme_transition.h"
#include "ui/widgets/company_top_bar.h"

#include <QApplication>
#include <QVBoxLayout>

#include <stdexcept>

namespace valtora {

std::optional<QLocale> languageOverride()
{
    // Trimming and lower-casing come before the comparisons, so " ES " is read as "es" and gives
    // Spanish.
    const QString value = qEnvironmentVariable("VALTORA_LANGUAGE").trimmed().toLower();
    if (value.isEmpty()) return std::nullopt;
    if (value == QLatin1String("en")) return QLocale(QLocale::English);
    if (value == QLatin1String("es")) return QLocale(QLocale::Spanish);
    // A value such as "fr" gets here: it is logged, and the caller then falls back as if nothing
    // had been set.
    qCWarning(logging::app) << "VALTORA_LANGUAGE must be \"en\" or \"es\"; the system's language is used.";
    return std::nullopt;
}

void installStartUpLocalization()
{
    if (const auto locale = languageOverride()) {
        installAppLocalization(*locale);
    } else {
        installSystemAppLocalization();
    }
}

SqlitePosApp::SqlitePosApp(OperationalDatabaseGateEnvironment environment, QWidget* parent) : QWidget(parent)
{
    // The theme and the language are application-wide in Qt; they are installed before the gate
    // exists, so its pages are made in them.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The cast also gives null when the running instance is a plain QCoreApplication; throwing
    // here leaves the application's settings untouched.
    if (!application) throw std::logic_error("The root view needs a QApplication.");
    applyCompanyTheme(*application, buildCompanyTheme());
    installKeyboardActivation(*application);
    installWheelScrolling(*application);
    themeTransition_ = new CompanyThemeTransition(*application, this);
    installStartUpLocalization();

    setObjectName(QStringLiteral("sqlite_pos_app"));
    setWindowTitle(CompanyTopBar::title());
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);
    gate_ = new OperationalDatabaseGate(std::move(environment), this);
    auto* layout = new QVBoxLayout(this);
    // No margins, so the gate reaches the window's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gate_);
}

void SqlitePosApp::setTheme(const CompanyTheme& theme)
{
    themeTransition_->start(theme);
}

} // namespace valtora
