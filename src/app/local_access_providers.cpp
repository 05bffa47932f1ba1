/*
 * Shows a page with a fixed heading and a line about the configured terminal. The constructor lays
 * out the widgets, draws the texts once and starts reading the configuration row; when the read
 * ends, its coroutine stores the outcome in the page and has the texts drawn again. The words are
 * always made from that stored state, so a language change needs no second read.
 */
#include "app/local_access_providers.h"

#include "app/theme/company_glass_card.h"
#include "app/theme/company_glyphs.h"
#include "app/theme/company_page_surface.h"
#include "app/theme/company_scroll_column.h"
#include "app/theme/company_theme.h"
#include "app/theme/company_top_bar.h"
#include "app/theme/page_metrics.h"
#include "core/support/logging.h"
#include "l10n/app_localizations.h"

#include <QCoro/QCoroTask>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>

namespace valtora {

namespace {

// Picks the language at the time of the call, so a text has to be asked for again after a change.
// The literals hold characters outside ASCII, hence the UTF-8 conversion.
QString inLanguage(const char* english, const char* spanish)
{
    return QString::fromUtf8(AppLocalizations::of().isSpanish() ? spanish : english);
}

// Placeholder until the access flow: says the local resources are open and which terminal the
// configuration row names.
class TerminalReadyPage final : public QWidget {
public:
    TerminalReadyPage(OperationalResources resources, QWidget* parent)
        : QWidget(parent), resources_(std::move(resources)), heading_(new QLabel), terminal_(new QLabel)
    {
        const CompanyTheme& theme = currentCompanyTheme();
        setObjectName(QStringLiteral("terminal_ready_page"));

        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("terminal_ready_icon"));
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(companyGlyphIcon(CompanyGlyph::storefront, theme.tokens.success).pixmap(48, 48));

        heading_->setObjectName(QStringLiteral("terminal_ready_heading"));
        heading_->setAlignment(Qt::AlignCenter);
        heading_->setWordWrap(true);
        applyTextStyle(heading_, CompanyTextStyle::headlineSmall);

        terminal_->setObjectName(QStringLiteral("terminal_ready_terminal"));
        terminal_->setAlignment(Qt::AlignCenter);
        terminal_->setWordWrap(true);
        applyTextStyle(terminal_, CompanyTextStyle::bodyLarge, theme.tokens.mutedText);

        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(icon);
        column->addSpacing(16);
        column->addWidget(heading_);
        column->addSpacing(12);
        column->addWidget(terminal_);

        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(page_metrics::margin, page_metrics::margin, page_metrics::margin, 0);
        layout->setSpacing(0);
        layout->addWidget(new CompanyTopBar);
        // The stretch of 1 gives the scroll column the height that the top bar leaves over.
        layout->addWidget(new CompanyScrollColumn(new CompanyGlassCard(content), 520), 1);

        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(new CompanyPageSurface(page, this));

        // Drawn before the read starts, while loaded_ is still false: the terminal line stays
        // blank rather than saying that none is registered.
        retranslate();
        // Not awaited, as a constructor cannot wait; the task runs on by itself and draws its
        // result when it has one.
        showConfiguredTerminal(QPointer<TerminalReadyPage>(this), resources_.configRepository);
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange) retranslate();
        QWidget::changeEvent(event);
    }

private:
    // Static, with both parameters taken by value: the coroutine may resume after the page is
    // gone, so it reaches the page only through the guarded pointer and holds the repository on
    // its own.
    static QCoro::Task<> showConfiguredTerminal(QPointer<TerminalReadyPage> page,
                                                std::shared_ptr<ConfigRepository> repository)
    {
        std::optional<AppConfig> config;
        // A failed read is logged and leaves config empty, so the page goes on as it does for a
        // missing row.
        try {
            config = co_await repository->load();
        } catch (const std::exception& e) {
            qCWarning(logging::app) << "the configuration row could not be read:" << e.what();
        }
        // Has to come before any use of the page, which may have been destroyed during the wait.
        if (!page) co_return;
        page->loaded_ = true;
        // Both numbers are needed; a row with only one of them counts as no registered terminal.
        if (config && config->branchId && config->terminalNo) {
            page->branchId_ = config->branchId;
            page->terminalNo_ = config->terminalNo;
        }
        page->retranslate();
    }

    // Chooses among three states: still reading (blank), terminal known, none registered. Branch 3
    // with terminal 12 reads "Branch 3 · Terminal 12" in English.
    void retranslate()
    {
        heading_->setText(inLanguage("Terminal ready", "Terminal lista"));
        if (!loaded_) {
            terminal_->clear();
        } else if (branchId_ && terminalNo_) {
            terminal_->setText(
                inLanguage("Branch %1 · Terminal %2", "Sucursal %1 · Terminal %2").arg(*branchId_).arg(*terminalNo_));
        } else {
            terminal_->setText(inLanguage("No terminal is registered on this device yet.",
                                          "Aún no hay una terminal registrada en este equipo."));
        }
    }

    OperationalResources resources_;
    QLabel* heading_;
    QLabel* terminal_;
    // Turns true when the read has ended, whether or not it succeeded.
    bool loaded_ = false;
    // Set together with terminalNo_ or not at all.
    std::optional<std::int64_t> branchId_;
    std::optional<std::int64_t> terminalNo_;
};

} // namespace

QWidget* createLocalAccessProviders(const OperationalResources& resources, QWidget* parent)
{
    return new TerminalReadyPage(resources, parent);
}

} // namespace valtora
