#pragma once

// The shape the money pages that take a customer's money (lay-by and debtor payments) share: a search
// card, the failure and the notice, the banner of held card money, the empty state or the results,
// the page's own cards, and the busy bar, in one column of a workspace. The page gives every text in
// its own words and language and a key prefix; the shared controls are named "<prefix>_search_field",
// "<prefix>_search", "<prefix>_failure", "<prefix>_notice", "<prefix>_pending_notice",
// "<prefix>_held_details", "<prefix>_release", "<prefix>_held_terminal_approved",
// "<prefix>_held_terminal_declined", "<prefix>_empty_state", "<prefix>_results" and "<prefix>_progress".

#include "features/reprints/domain/reprint_labels.h"
#include "l10n/app_localizations.h"
#include "money/domain/pending_card_evidence.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/status_notice.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QShowEvent>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace valtora {

class CompanyGlassCard;
class EmptyStateCard;
class SearchCard;

// A button of a money page with its text, control key and look.
QPushButton* moneyPageButton(const QString& text, const QString& key, CompanyButtonVariant variant);
// A chip that only shows a word: it takes neither clicks nor the focus.
QPushButton* moneyPageChip(const QString& key);
// One line of a money page's list (a payment of the history, a captured tender): its texts one
// under the other, the amount at the end.
QWidget* moneyPageLine(const QString& key, const QList<QLabel*>& texts, const QString& amount);
// A content column for a card: no margins of its own, `spacing` between its parts (none given: the
// style's).
QVBoxLayout* moneyPageCardColumn(QWidget* content, std::optional<int> spacing = std::nullopt);

// Shows the page's message in `notice`, in the page's words, or hides the notice when there is none.
template <class Message>
void showMoneyPageMessage(StatusNotice* notice, const std::optional<Message>& message,
                          QString (*text)(const Message&, const AppLocalizations&));
// The same for the page's notice: a warning where it tells of work still held, else good news.
template <class Message>
void showMoneyPageNotice(StatusNotice* notice, const std::optional<Message>& message,
                         QString (*text)(const Message&, const AppLocalizations&));

// The widgets, their building and what the money pages do alike without their controller.
class MoneyPageShape : public QWidget {
    Q_OBJECT

public:
    // The held card approvals one a line, each that can be read in the page's words (`readable`),
    // each that cannot with where its money is checked, in the active language.
    static QString heldLines(const QList<PendingCardEvidence>& held,
                             const std::function<QString(const PendingCardEvidence&)>& readable);
    // What the held money's notice says when a supervisor has to check the card terminal's own journal
    // after a restart: card money that cannot be read (it stays held while nothing of it may be
    // released), else a card charge the ERP recorded its operation without, another tender in its
    // place (`recordedWithout`, in the page's words). None when neither is held.
    static std::optional<QString> journalCheckText(const QList<PendingCardEvidence>& held, bool recovered,
                                                   bool mayRelease, bool busy, const QString& recordedWithout);

protected:
    MoneyPageShape(const QString& keyPrefix, QWidget* parent);

    // The parts in the column's order; the page puts its own between them.
    SearchCard* addSearch(const QString& placeholder, const QString& buttonText);
    // A notice in the column, named "<prefix>_<keySuffix>".
    StatusNotice* addNotice(const QString& keySuffix, bool isError, const QString& text = {});
    // The failure and the notice.
    void addMessages();
    // The held card money, the page's buttons before the release and the supervisor's word buttons.
    void addHeldMoney(const QString& releaseText, const QList<QPushButton*>& pageButtons,
                      bool detailsUnderButtons);
    void addResults(Glyph emptyGlyph, const QString& emptyTitle, const QString& emptyText,
                    QList<DataTableColumn> columns);
    CompanyGlassCard* addCard(QWidget* content, const QString& keySuffix);
    // The busy bar, and the column put into the page's workspace under its title.
    void finish(const QString& title, const QString& subtitle, Glyph glyph);

    // Runs an action the page does not await; a failure it did not turn into state is shown in the
    // page's failure area.
    void runAction(QCoro::Task<> action);
    // The same, then the focus moves on to the step that follows.
    void runAction(QCoro::Task<> action, std::function<void()> next);
    // Asks a supervisor's code with `ask` and, given one while the page lives, hands it to `use`.
    void askCodeThen(QCoro::Task<std::optional<QString>> ask, std::function<QCoro::Task<bool>(const QString&)> use);
    // Asks the supervisor's word on the held card operation the card terminal could not account for,
    // when one awaits it and the page is not at work, and hands the code to `use`.
    void askHeldWord(const QList<PendingCardEvidence>& held, bool busy, bool approved,
                     std::function<QCoro::Task<bool>(const QString&)> use);
    // The search field has the page's focus.
    void installSearchFocus();

    // After a search the keyboard goes to the first result found, else to the search field; after a
    // pick that left nothing to do next, back to the picked row; after an operation, to the search
    // field for the next customer.
    void focusAfterSearch(bool found);
    void focusPickedRow();
    void focusSearch();

    // Shows the empty state or the results, one row each made by `row`.
    template <class Result, class MakeRow>
    void showResults(const QList<Result>& results, bool anySelected, bool enabled, MakeRow row);
    // Shows the release while a supervisor may release held money (enabled) or while the page works on
    // it (disabled), and the supervisor's word buttons while a held operation awaits the word; each
    // answers whether its buttons show.
    bool showRelease(const QList<PendingCardEvidence>& held, bool mayRelease, bool busy);
    bool showHeldWord(const QList<PendingCardEvidence>& held, bool busy);
    // The end of every render: the busy bar, and the rows made for new results follow the search in
    // the Tab order, not the whole window.
    void finishRender(bool working);

    QLineEdit* searchField_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    StatusNotice* failure_ = nullptr;
    StatusNotice* notice_ = nullptr;
    StatusNotice* pendingNotice_ = nullptr;
    QPushButton* terminalApprovedButton_ = nullptr;
    QPushButton* terminalDeclinedButton_ = nullptr;
    QPushButton* releaseButton_ = nullptr;
    QLabel* heldDetails_ = nullptr;
    EmptyStateCard* emptyState_ = nullptr;
    DataTable* results_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QVBoxLayout* column_;

private:
    QString key(const QString& suffix) const;
    void showEmpty(bool empty, bool noRows);

    QString keyPrefix_;
    QWidget* body_;
};

// The money page over its controller and its dialogs: it owns the controller, starts it once the page
// is built and renders every state the controller publishes.
template <class Controller, class Dialogs> class MoneyPage : public MoneyPageShape {
public:
    using State = std::decay_t<decltype(std::declval<const Controller&>().state())>;

    Controller& controller() const { return *controller_; }

protected:
    // The parts and the dialogs outlive the page; `reportRecovery` (may be empty) is told whether an
    // operation of the page is unfinished.
    template <class Parts>
    MoneyPage(Parts parts, Dialogs& dialogs, std::function<void(bool)> reportRecovery, const QString& keyPrefix,
              QWidget* parent)
        : MoneyPageShape(keyPrefix, parent), controller_(new Controller(std::move(parts), this)), dialogs_(dialogs),
          reportRecovery_(std::move(reportRecovery))
    {
    }

    // Shown again, the page takes what the synchronisations since brought.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (!event->spontaneous()) runAction(controller_->reloadConfiguration());
    }

    virtual void render(const State& state) = 0;
    // Gives the supervisor's code to the controller's release of the held money.
    virtual QCoro::Task<bool> release(const QString& code) = 0;

    // Connects the shared controls and starts the controller; the page's last step of building.
    void start();
    void search()
    {
        runAction(controller_->search(), [this] { focusAfterSearch(!controller_->state().results.isEmpty()); });
    }
    void releaseHeld();
    // A supervisor's word on the held card operation the card terminal could not account for.
    void settleHeldOperation(bool approved);

    Controller* controller_;
    Dialogs& dialogs_;

private:
    std::function<void(bool)> reportRecovery_;
};

template <class Message>
void showMoneyPageMessage(StatusNotice* notice, const std::optional<Message>& message,
                          QString (*text)(const Message&, const AppLocalizations&))
{
    notice->setVisible(message.has_value());
    if (message) notice->setMessage(text(*message, AppLocalizations::of(notice)));
}

template <class Message>
void showMoneyPageNotice(StatusNotice* notice, const std::optional<Message>& message,
                         QString (*text)(const Message&, const AppLocalizations&))
{
    notice->setKind(message && message->tellsOfHeldWork() ? StatusNoticeKind::warning : StatusNoticeKind::success);
    showMoneyPageMessage(notice, message, text);
}

template <class Result, class MakeRow>
void MoneyPageShape::showResults(const QList<Result>& results, bool anySelected, bool enabled, MakeRow row)
{
    showEmpty(results.isEmpty() && !anySelected, results.isEmpty());
    QList<DataTableRow> rows;
    for (const Result& result : results)
        rows.append(row(result));
    results_->setRows(std::move(rows));
    results_->setEnabled(enabled);
}

template <class Controller, class Dialogs> void MoneyPage<Controller, Dialogs>::start()
{
    connect(searchField_, &QLineEdit::textEdited, controller_, &Controller::setSearchText);
    connect(searchField_, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(searchButton_, &QPushButton::clicked, this, [this] { search(); });
    connect(releaseButton_, &QPushButton::clicked, this, [this] { releaseHeld(); });
    connect(terminalApprovedButton_, &QPushButton::clicked, this, [this] { settleHeldOperation(true); });
    connect(terminalDeclinedButton_, &QPushButton::clicked, this, [this] { settleHeldOperation(false); });
    connect(controller_, &Controller::stateChanged, this, [this](const State& state) { render(state); });
    connect(controller_, &Controller::recoveryChanged, this, [this](bool pending) {
        if (reportRecovery_) reportRecovery_(pending);
    });
    installSearchFocus();
    render(controller_->state());
    // A page whose start may print (the slip of money a release carried on paid out) is given the
    // captions.
    if constexpr (requires(Controller& c) { c.start(ReprintLabels()); })
        runAction(controller_->start(reprintLabels(AppLocalizations::of())));
    else
        runAction(controller_->start());
}

template <class Controller, class Dialogs> void MoneyPage<Controller, Dialogs>::releaseHeld()
{
    if (!controller_->state().mayRelease()) return;
    askCodeThen(dialogs_.releaseHeld(this, controller_->state().heldEvidence),
                [this](const QString& code) { return release(code); });
}

template <class Controller, class Dialogs> void MoneyPage<Controller, Dialogs>::settleHeldOperation(bool approved)
{
    const State& state = controller_->state();
    askHeldWord(state.heldEvidence, state.busy, approved,
                [this, approved](const QString& code) { return controller_->settleHeldBySupervisor(code, approved); });
}

} // namespace valtora
