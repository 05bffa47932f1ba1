/*
 * Builds the column of widgets the money pages share and carries out the steps that need no
 * controller. A page calls the add methods in the order the parts shall appear, then finish, which
 * puts the column on the page. Those calls store the widget pointers that the show, focus and
 * action methods use without a null check of their own, so building has to be complete before the
 * first render. Supervisor codes are asked for and used inside one action, whose unexpected
 * failure ends in the page's failure notice.
 */
#include "features/transactions/view/money_page_shape.h"

#include "features/transactions/view/held_money_banner.h"
#include "features/transactions/view/held_operation_word.h"
#include "features/transactions/view/money_page_action.h"
#include "money/application/held_card_charge.h"
#include "ui/focus/page_focus.h"
#include "ui/pages/titled_page.h"
#include "ui/widgets/busy_bar.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/search_card.h"
#include "ui/widgets/status_notice.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace valtora {

namespace {

// All parameters are by value, so the callable, with whatever it captured, stays alive in this
// frame until its own task has ended.
QCoro::Task<> askAndUse(QPointer<QWidget> page, QCoro::Task<std::optional<QString>> ask,
                        std::function<QCoro::Task<bool>(const QString&)> use)
{
    const std::optional<QString> code = co_await std::move(ask);
    // The callables that MoneyPage passes capture the page, so they must not run once it is
    // destroyed. Only a missing code stops here; an empty text still goes to use.
    if (!page || !code) co_return;
    co_await use(*code);
}

} // namespace

QPushButton* moneyPageButton(const QString& text, const QString& key, CompanyButtonVariant variant)
{
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    setButtonVariant(button, variant);
    return button;
}

QPushButton* moneyPageChip(const QString& key)
{
    auto* chip = new QPushButton;
    chip->setObjectName(key);
    chip->setProperty("companyVariant", QStringLiteral("chip"));
    // This has to come before setChecked, which Qt ignores on a button that is not checkable.
    chip->setCheckable(true);
    chip->setChecked(true);
    // The chip is kept inert without being disabled, so it does not take on a disabled look: Tab
    // skips it and mouse events pass to what lies beneath.
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    return chip;
}

QWidget* moneyPageLine(const QString& key, const QList<QLabel*>& texts, const QString& amount)
{
    auto* line = new QWidget;
    line->setObjectName(key);
    auto* lineRow = new QHBoxLayout(line);
    lineRow->setContentsMargins(0, 0, 0, 0);
    auto* textColumn = new QVBoxLayout;
    for (QLabel* text : texts)
        textColumn->addWidget(text);
    // The stretch gives the texts all spare width and so pushes the amount to the end of the line.
    lineRow->addLayout(textColumn, 1);
    lineRow->addWidget(plainLabel(amount, CompanyTextStyle::bodyLarge));
    return line;
}

QVBoxLayout* moneyPageCardColumn(QWidget* content, std::optional<int> spacing)
{
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (spacing) column->setSpacing(*spacing);
    return column;
}

QString MoneyPageShape::heldLines(const QList<PendingCardEvidence>& held,
                                  const std::function<QString(const PendingCardEvidence&)>& readable)
{
    // One line per piece of evidence, in the order given: two readable ones and one unreadable
    // without a transaction id make three lines, the last being the general text. An empty list
    // gives an empty string.
    QStringList lines;
    for (const PendingCardEvidence& evidence : held) {
        if (!evidence.unreadable) {
            lines.append(readable(evidence));
        } else if (evidence.terminalTransactionId.isEmpty()) {
            lines.append(QCoreApplication::translate("valtora::MoneyPageShape",
                                                     "A card operation kept by this till cannot be read: check the "
                                                     "card terminal's own journal for the money it moved."));
        } else {
            lines.append(QCoreApplication::translate("valtora::MoneyPageShape",
                                                     "Card operation %1 cannot be read: check the card terminal's "
                                                     "own journal for the money it moved.")
                             .arg(evidence.terminalTransactionId));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> MoneyPageShape::journalCheckText(const QList<PendingCardEvidence>& held, bool recovered,
                                                        bool mayRelease, bool busy, const QString& recordedWithout)
{
    if (!recovered) return std::nullopt;
    const auto any = [&held](auto test) { return std::any_of(held.begin(), held.end(), test); };
    // Tested first, so unreadable money outranks a recorded charge. With one of each held, an idle
    // page that may not release gets this text; if it may release, the test fails and the recorded
    // charge decides. While the page is busy this text is left out as well, since it states that a
    // release is not possible.
    if (!mayRelease && !busy && any([](const PendingCardEvidence& e) { return e.unreadable; })) {
        return QCoreApplication::translate("valtora::MoneyPageShape",
                                           "Card money kept by this till cannot be read, so it stays held: check the "
                                           "card terminal's own journal for the money it moved. It cannot be released "
                                           "here.");
    }
    if (any([](const PendingCardEvidence& e) { return e.commandState == MoneyCommandState::recorded; }))
        return recordedWithout;
    return std::nullopt;
}

MoneyPageShape::MoneyPageShape(const QString& keyPrefix, QWidget* parent)
    : QWidget(parent), column_(nullptr), keyPrefix_(keyPrefix), body_(new QWidget)
{
    // The column is declared before body_ and so is initialised before it; the layout can only be
    // made here, once body_ exists.
    column_ = moneyPageCardColumn(body_, 16);
}

QString MoneyPageShape::key(const QString& suffix) const
{
    return keyPrefix_ + QLatin1Char('_') + suffix;
}

SearchCard* MoneyPageShape::addSearch(const QString& placeholder, const QString& buttonText)
{
    auto* search = new SearchCard(
        {.placeholder = placeholder,
         .buttonText = buttonText,
         .searchGlyph = true,
         .keys = {.field = key(QStringLiteral("search_field")), .button = key(QStringLiteral("search"))}});
    // MoneyPage::start connects signals of this field and button, so the search card has to be
    // added before it runs.
    searchField_ = search->field();
    searchButton_ = search->button();
    column_->addWidget(search);
    return search;
}

StatusNotice* MoneyPageShape::addNotice(const QString& keySuffix, bool isError, const QString& text)
{
    auto* notice = new StatusNotice(text, isError);
    notice->setObjectName(key(keySuffix));
    column_->addWidget(notice);
    return notice;
}

void MoneyPageShape::addMessages()
{
    // runAction reports into this notice. Until it exists the pointer is null and the text of a
    // failure is not shown anywhere.
    failure_ = addNotice(QStringLiteral("failure"), true);
    notice_ = addNotice(QStringLiteral("notice"), false);
}

void MoneyPageShape::addHeldMoney(const QString& releaseText,
                                  const QList<QPushButton*>& pageButtons, bool detailsUnderButtons)
{
    // Both word buttons follow the page's own buttons in the banner; the pointers are kept so that
    // showHeldWord can show them and start can connect them.
    terminalApprovedButton_ = HeldOperationWord::makeButton(keyPrefix_, true);
    terminalDeclinedButton_ = HeldOperationWord::makeButton(keyPrefix_, false);
    auto* held = new HeldMoneyBanner(
        {.releaseText = releaseText,
         .buttons = pageButtons + QList<QPushButton*>{terminalApprovedButton_, terminalDeclinedButton_},
         .detailsUnderButtons = detailsUnderButtons,
         .keys = {.notice = key(QStringLiteral("pending_notice")),
                  .details = key(QStringLiteral("held_details")),
                  .release = key(QStringLiteral("release"))}});
    pendingNotice_ = held->notice();
    heldDetails_ = held->details();
    releaseButton_ = held->releaseButton();
    column_->addWidget(held);
}

void MoneyPageShape::addResults(Glyph emptyGlyph, const QString& emptyTitle, const QString& emptyText,
                                QList<DataTableColumn> columns)
{
    emptyState_ = new EmptyStateCard(glyphIcon(emptyGlyph, currentCompanyTheme().tokens.bronze), emptyTitle, emptyText);
    emptyState_->setObjectName(key(QStringLiteral("empty_state")));
    // The empty state and the table both stay in the column, and showEmpty switches between them
    // at each render.
    column_->addWidget(emptyState_);
    results_ = new DataTable(std::move(columns), {}, 0);
    results_->setObjectName(key(QStringLiteral("results")));
    column_->addWidget(results_);
}

CompanyGlassCard* MoneyPageShape::addCard(QWidget* content, const QString& keySuffix)
{
    auto* card = new CompanyGlassCard(content, QMargins(24, 24, 24, 24));
    card->setObjectName(key(keySuffix));
    column_->addWidget(card);
    return card;
}

void MoneyPageShape::finish(const QString& title, const QString& subtitle, Glyph glyph)
{
    progress_ = busyBar(key(QStringLiteral("progress")));
    column_->addWidget(progress_);
    // The stretch takes the spare height below the parts, so a part added after finish would land
    // under it, at the bottom of the page.
    column_->addStretch(1);

    auto* workspace = new TitledPage(title, subtitle, glyphIcon(glyph, currentCompanyTheme().ink), body_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace);
}

void MoneyPageShape::runAction(QCoro::Task<> action)
{
    runMoneyPageAction(this, std::move(action), failure_);
}

void MoneyPageShape::runAction(QCoro::Task<> action, std::function<void()> next)
{
    runMoneyPageAction(this, std::move(action), failure_, std::move(next));
}

void MoneyPageShape::askCodeThen(QCoro::Task<std::optional<QString>> ask,
                                 std::function<QCoro::Task<bool>(const QString&)> use)
{
    runAction(askAndUse(QPointer<QWidget>(this), std::move(ask), std::move(use)));
}

void MoneyPageShape::askHeldWord(const QList<PendingCardEvidence>& held, bool busy, bool approved,
                                 std::function<QCoro::Task<bool>(const QString&)> use)
{
    // The same lookup decides in showHeldWord whether the buttons are visible, so the question
    // concerns the operation they were shown for. The busy test is repeated here and does not rely
    // on the buttons being disabled.
    const std::optional<PendingCardEvidence> awaiting = awaitingSupervisorWord(held);
    if (!awaiting || busy) return;
    askCodeThen(HeldOperationWord::askCode(this, *awaiting, approved), std::move(use));
}

void MoneyPageShape::installSearchFocus()
{
    // The field is looked up when focus is wanted, not when the rule is installed.
    PageFocus::install(this, [this] { return searchField_; });
}

void MoneyPageShape::focusAfterSearch(bool found)
{
    // The first row is tried only when something was found; if the table cannot focus it, the
    // search field takes the keyboard after all.
    if (!found || !results_->focusRow(0)) focusSearch();
}

void MoneyPageShape::focusPickedRow()
{
    if (!results_->focusRow()) focusSearch();
}

void MoneyPageShape::focusSearch()
{
    PageFocus::focusToFix(this, searchField_);
}

void MoneyPageShape::showEmpty(bool empty, bool noRows)
{
    // Through showResults there are three cases: rows show the table, no rows and no selection
    // show the empty state, and no rows beside a selection show neither.
    emptyState_->setVisible(empty);
    // A table without rows says nothing: beside a selection or a held command it stays out of the way.
    results_->setVisible(!empty && !noRows);
}

bool MoneyPageShape::showRelease(const QList<PendingCardEvidence>& held, bool mayRelease, bool busy)
{
    // The button stays in place while work on held money is under way. With one approval held and
    // no release allowed, a busy page shows it disabled and an idle page hides it; once a release
    // is allowed it is shown enabled.
    const bool releasable = mayRelease || (busy && !held.isEmpty());
    releaseButton_->setVisible(releasable);
    releaseButton_->setEnabled(mayRelease);
    return releasable;
}

bool MoneyPageShape::showHeldWord(const QList<PendingCardEvidence>& held, bool busy)
{
    const bool awaitsWord = awaitingSupervisorWord(held).has_value();
    terminalApprovedButton_->setVisible(awaitsWord);
    terminalDeclinedButton_->setVisible(awaitsWord);
    // During work the buttons stay visible but disabled, so a second word cannot be started from
    // them.
    terminalApprovedButton_->setEnabled(!busy);
    terminalDeclinedButton_->setEnabled(!busy);
    return awaitsWord;
}

void MoneyPageShape::finishRender(bool working)
{
    progress_->setVisible(working);
    // The rows have to be in the table by now, so render calls finishRender after showResults.
    keepTabOrder(this);
}

} // namespace valtora
