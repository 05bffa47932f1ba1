#include "features/shift/view/local_shift_management_page.h"

#include "features/shift/domain/slips/shift_slip_labels.h"
#include "l10n/app_localizations.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/format/pos_formatters.h"
#include "ui/format/typed_number.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/company_scroll_column.h"
#include "ui/widgets/plain_label.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace valtora {

namespace {

constexpr int maxPageWidth = 1180;
constexpr int messageMilliseconds = 6000;
constexpr int sectionFadeMilliseconds = 260;

QString moneyText(const Decimal& amount)
{
    return formatPosMoney(amount);
}

// The date with its abbreviated month in the screen's language ("Dec 16, 2026 14:05",
// "16 dic 2026 14:05"), in local time.
QString dateText(const QDateTime& moment)
{
    if (!moment.isValid()) return {};
    if (AppLocalizations::of(nullptr).isSpanish()) {
        return QLocale(QLocale::Spanish, QLocale::Spain)
            .toString(moment.toLocalTime(), QStringLiteral("d MMM yyyy HH:mm"));
    }
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(moment.toLocalTime(), QStringLiteral("MMM d, yyyy HH:mm"));
}

// The space inside the page's glass cards.
const QMargins cardPadding(16, 16, 16, 16);

// A caption at the left and its value at the right; the value label carries `key` as its name.
QLabel* addPair(QGridLayout* grid, const QString& caption, const QString& value, const QString& key = {})
{
    const int row = grid->rowCount();
    grid->addWidget(plainLabel(caption, CompanyTextStyle::bodyMedium, LabelWrap::words), row, 0);
    auto* label = plainLabel(value, CompanyTextStyle::titleMedium, LabelWrap::words);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!key.isEmpty()) label->setObjectName(key);
    grid->addWidget(label, row, 1);
    return label;
}

QLineEdit* amountField(const QString& key, const QString& placeholder)
{
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setPlaceholderText(placeholder);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

QLineEdit* codeField(const QString& key, const QString& placeholder)
{
    QLineEdit* field = supervisorCodeField(key);
    field->setPlaceholderText(placeholder);
    return field;
}

QString payoutSummaryText(const std::optional<PayoutSummary>& summary)
{
    const PayoutSummary shown = summary.value_or(PayoutSummary{});
    return QString::number(shown.payoutCount) + LocalShiftManagementPage::tr(" payout(s) · ") +
           moneyText(shown.total);
}

QString failureText(ShiftManagementFailure failure)
{
    switch (failure) {
    case ShiftManagementFailure::invalidPayout:
        return LocalShiftManagementPage::tr(
            "Enter an amount greater than zero, a reference, a supplier or reason, and an authoriser code.");
    case ShiftManagementFailure::invalidAuthoriser:
        return LocalShiftManagementPage::tr("The authoriser code is invalid or does not have the required level.");
    case ShiftManagementFailure::shiftNotOpen:
        return LocalShiftManagementPage::tr("This shift is no longer open.");
    case ShiftManagementFailure::database:
        return LocalShiftManagementPage::tr("The shift operation could not be completed in the local database.");
    case ShiftManagementFailure::onlineClose:
        return LocalShiftManagementPage::tr(
            "The ERP could not close the shift. The shift remains open. Check the connection and try again.");
    case ShiftManagementFailure::onlineRequired:
        return LocalShiftManagementPage::tr(
            "Connect to the server and sync all transactions before closing the shift. The shift is still open.");
    }
    return {};
}

QString noticeText(ShiftManagementNotice notice)
{
    switch (notice) {
    case ShiftManagementNotice::payoutSaved:
        return LocalShiftManagementPage::tr("Payout saved to the local database and marked for synchronisation.");
    case ShiftManagementNotice::payoutPrintFailed:
        return LocalShiftManagementPage::tr(
            "The payout was saved, but its slip could not be printed. Check the configured slip printer.");
    case ShiftManagementNotice::closeSlipUnavailable:
        return LocalShiftManagementPage::tr(
            "The shift was closed, but server slip data was unavailable, so no slip was printed.");
    case ShiftManagementNotice::closePrintFailed:
        return LocalShiftManagementPage::tr(
            "The shift was closed, but its slip could not be printed. Check the configured slip printer.");
    }
    return {};
}

} // namespace

// ---- Overview: the interim report -----------------------------------------------------------------

class LocalShiftManagementPage::OverviewSection : public QWidget {
public:
    // The page's texts: QWidget's own tr() would look them up under another context.
    static QString tr(const char* text) { return LocalShiftManagementPage::tr(text); }

    explicit OverviewSection(LocalShiftManagementPage& page) : page_(page)
    {
        setObjectName(QStringLiteral("shift_overview"));
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
    }

    void render(const ShiftManagementState& state)
    {
        while (QLayoutItem* item = layout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        auto* introBody = new QWidget;
        auto* intro = new CompanyGlassCard(introBody, cardPadding);
        auto* introLayout = new QVBoxLayout(introBody);
        introLayout->setContentsMargins(0, 0, 0, 0);
        introLayout->addWidget(plainLabel(tr("Interim report"), CompanyTextStyle::titleLarge, LabelWrap::words));
        introLayout->addWidget(plainLabel(tr("Live system-calculated totals for the current open shift."),
                                          CompanyTextStyle::bodyMedium, LabelWrap::words));
        layout_->addWidget(intro);
        if (!state.totals) return;

        auto* refresh = new QPushButton(tr("Refresh totals"));
        refresh->setObjectName(QStringLiteral("refresh_totals"));
        refresh->setEnabled(!state.isBusy);
        connect(refresh, &QPushButton::clicked, &page_, [page = &page_] {
            QCoro::connect(page->controller().refresh(), page, [] {});
        });
        introLayout->addWidget(refresh, 0, Qt::AlignLeft);

        const ShiftTotals& t = *state.totals;
        auto* cards = new QHBoxLayout;
        const auto addCard = [cards](const QString& title) {
            auto* body = new QWidget;
            auto* box = new CompanyGlassCard(body, cardPadding);
            auto* grid = new QGridLayout(body);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->addWidget(plainLabel(title, CompanyTextStyle::titleMedium, LabelWrap::words), 0, 0, 1, 2);
            cards->addWidget(box, 1);
            return grid;
        };
        QGridLayout* sales = addCard(tr("Sales summary"));
        addPair(sales, tr("Total sales"), moneyText(t.sales), QStringLiteral("total_sales"));
        addPair(sales, tr("VAT received"), moneyText(t.vat));
        addPair(sales, tr("Discounts"), moneyText(t.discount));
        addPair(sales, tr("Returns"), moneyText(t.returns));
        addPair(sales, tr("Debtor sales"), moneyText(t.debtor));
        addPair(sales, tr("Transactions"), QString::number(t.invoiceCount), QStringLiteral("transaction_count"));
        QGridLayout* tenders = addCard(tr("Payment breakdown"));
        addPair(tenders, tr("Cash"), moneyText(t.cash), QStringLiteral("total_cash"));
        addPair(tenders, tr("Card"), moneyText(t.card));
        addPair(tenders, tr("Cheque"), moneyText(t.cheque));
        addPair(tenders, tr("Voucher"), moneyText(t.voucher));
        addPair(tenders, tr("Credit note"), moneyText(t.creditNote));
        addPair(tenders, tr("EFT"), moneyText(t.eft));
        QGridLayout* other = addCard(tr("Other activity"));
        addPair(other, tr("Payout"), payoutSummaryText(state.payoutSummary), QStringLiteral("overview_payouts"));
        addPair(other, tr("Lay-by"), moneyText(t.layBy));
        const Decimal payouts = state.payoutSummary.value_or(PayoutSummary{}).total;
        addPair(other, tr("Banking total (cash - payouts)"), moneyText(t.cash - payouts),
                QStringLiteral("banking_total"));
        auto* row = new QWidget;
        row->setLayout(cards);
        layout_->addWidget(row);
    }

private:
    LocalShiftManagementPage& page_;
    QVBoxLayout* layout_;
};

// ---- Payout ---------------------------------------------------------------------------------------

class LocalShiftManagementPage::PayoutSection : public QWidget {
public:
    // The page's texts: QWidget's own tr() would look them up under another context.
    static QString tr(const char* text) { return LocalShiftManagementPage::tr(text); }

    explicit PayoutSection(LocalShiftManagementPage& page) : page_(page)
    {
        setObjectName(QStringLiteral("shift_payout"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(plainLabel(tr("Payouts for this shift"), CompanyTextStyle::titleLarge, LabelWrap::words));
        layout->addWidget(plainLabel(tr("Capture a petty-cash expense or supplier purchase against the active shift."),
                                     CompanyTextStyle::bodyMedium, LabelWrap::words));
        auto* grid = new QGridLayout;
        type_ = new QComboBox;
        type_->setObjectName(QStringLiteral("payout_type"));
        type_->addItem(tr("Expense"));
        type_->addItem(tr("Purchase"));
        amount_ = amountField(QStringLiteral("payout_amount"), tr("Amount"));
        reference_ = new QLineEdit;
        reference_->setObjectName(QStringLiteral("payout_reference"));
        supplier_ = new QLineEdit;
        supplier_->setObjectName(QStringLiteral("payout_supplier"));
        authoriser_ = codeField(QStringLiteral("payout_authoriser"), tr("Authoriser code"));
        const QList<std::pair<QString, QWidget*>> rows{{tr("Type"), type_},
                                                       {tr("Amount"), amount_},
                                                       {tr("Reference"), reference_},
                                                       {tr("Supplier / reason"), supplier_},
                                                       {tr("Authoriser code"), authoriser_}};
        for (int i = 0; i < rows.size(); ++i) {
            grid->addWidget(plainLabel(rows[i].first, CompanyTextStyle::labelLarge, LabelWrap::words), i, 0);
            grid->addWidget(rows[i].second, i, 1);
        }
        layout->addLayout(grid);
        layout->addWidget(plainLabel(tr("A supervisor or manager at level 16 or above must authorise this action."),
                                     CompanyTextStyle::bodyMedium, LabelWrap::words));
        auto* actions = new QHBoxLayout;
        save_ = new QPushButton(tr("Save payout"));
        save_->setProperty("companyVariant", QStringLiteral("filled"));
        save_->setObjectName(QStringLiteral("save_payout"));
        summary_ = plainLabel(QString(), CompanyTextStyle::bodyMedium, LabelWrap::words);
        summary_->setObjectName(QStringLiteral("payout_summary"));
        actions->addWidget(save_);
        actions->addWidget(summary_, 1);
        layout->addLayout(actions);
        connect(save_, &QPushButton::clicked, this, [this] { save(); });
        // Enter in any of the form's fields saves the payout, as the button does.
        for (QLineEdit* field : {amount_, reference_, supplier_, authoriser_})
            connect(field, &QLineEdit::returnPressed, this, [this] {
                if (save_->isEnabled()) save();
            });
    }

    void render(const ShiftManagementState& state)
    {
        for (QWidget* control : {static_cast<QWidget*>(type_), static_cast<QWidget*>(amount_),
                                 static_cast<QWidget*>(reference_), static_cast<QWidget*>(supplier_),
                                 static_cast<QWidget*>(authoriser_), static_cast<QWidget*>(save_)}) {
            control->setEnabled(!state.isBusy);
        }
        summary_->setVisible(state.payoutSummary.has_value());
        if (state.payoutSummary) summary_->setText(payoutSummaryText(state.payoutSummary));
    }

private:
    void save()
    {
        QPointer<PayoutSection> self(this);
        const PayoutType type = type_->currentIndex() == 1 ? PayoutType::purchase : PayoutType::expense;
        QCoro::connect(page_.controller().createPayout(authoriser_->text(), reference_->text(), supplier_->text(),
                                                       type, parseAmount(amount_->text())),
                       this, [self](bool saved) {
                           if (!self) return;
                           self->authoriser_->clear();
                           if (saved) {
                               self->amount_->clear();
                               self->reference_->clear();
                           }
                       });
    }

    LocalShiftManagementPage& page_;
    QComboBox* type_;
    QLineEdit* amount_;
    QLineEdit* reference_;
    QLineEdit* supplier_;
    QLineEdit* authoriser_;
    QPushButton* save_;
    QLabel* summary_;
};

// ---- Reconciliation of closed shifts --------------------------------------------------------------

class LocalShiftManagementPage::ReconciliationSection : public QWidget {
public:
    // The page's texts: QWidget's own tr() would look them up under another context.
    static QString tr(const char* text) { return LocalShiftManagementPage::tr(text); }

    explicit ReconciliationSection(LocalShiftManagementPage& page) : page_(page)
    {
        setObjectName(QStringLiteral("shift_reconciliation"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            plainLabel(tr("Closed-shift reconciliation"), CompanyTextStyle::titleLarge, LabelWrap::words));
        layout->addWidget(plainLabel(
            tr("Supervisor authorisation is required before closed shifts and tender differences are shown."),
            CompanyTextStyle::bodyMedium, LabelWrap::words));
        auto* codeRow = new QHBoxLayout;
        code_ = codeField(QStringLiteral("reconciliation_authoriser"), tr("Authoriser code"));
        load_ = new QPushButton(tr("Load closed shifts"));
        load_->setObjectName(QStringLiteral("load_closed_shifts"));
        codeRow->addWidget(code_, 1);
        codeRow->addWidget(load_);
        layout->addLayout(codeRow);

        selectorRow_ = new QWidget;
        auto* selectorLayout = new QHBoxLayout(selectorRow_);
        selectorLayout->setContentsMargins(0, 0, 0, 0);
        selectorLayout->addWidget(plainLabel(tr("Closed shift"), CompanyTextStyle::labelLarge, LabelWrap::words));
        selector_ = new QComboBox;
        selector_->setObjectName(QStringLiteral("closed_shift_selector"));
        generate_ = new QPushButton(tr("Generate reconciliation"));
        generate_->setProperty("companyVariant", QStringLiteral("filled"));
        generate_->setObjectName(QStringLiteral("generate_reconciliation"));
        selectorLayout->addWidget(selector_, 1);
        selectorLayout->addWidget(generate_);
        layout->addWidget(selectorRow_);

        empty_ = plainLabel(tr("No closed shifts are available for this branch and terminal."),
                            CompanyTextStyle::bodyMedium, LabelWrap::words);
        empty_->setObjectName(QStringLiteral("no_closed_shifts"));
        layout->addWidget(empty_);
        reportHost_ = new QVBoxLayout;
        layout->addLayout(reportHost_);

        connect(load_, &QPushButton::clicked, this, [this] { loadClosedShifts(); });
        connect(code_, &QLineEdit::textChanged, this, [this] { render(page_.controller().state()); });
        connect(selector_, &QComboBox::activated, this, [this](int index) {
            selected_ = selector_->itemData(index).toString();
            render(page_.controller().state());
        });
        connect(generate_, &QPushButton::clicked, this, [this] {
            if (!selected_.isEmpty()) QCoro::connect(page_.controller().reconcile(selected_), this, [] {});
        });
    }

    void render(const ShiftManagementState& state)
    {
        code_->setEnabled(!state.isBusy);
        load_->setEnabled(!state.isBusy);
        bool listed = false;
        for (const ClosedShiftSummary& shift : state.closedShifts)
            listed = listed || shift.shiftNo == selected_;
        if (!listed) selected_.clear();

        selectorRow_->setVisible(!state.closedShifts.isEmpty());
        selector_->clear();
        for (const ClosedShiftSummary& shift : state.closedShifts) {
            selector_->addItem(shift.shiftNo + QStringLiteral(" · ") + dateText(shift.endTime) +
                                   QStringLiteral(" · ") + moneyText(shift.difference),
                               shift.shiftNo);
        }
        selector_->setCurrentIndex(selector_->findData(selected_));
        selector_->setEnabled(!state.isBusy);
        generate_->setEnabled(!state.isBusy && !selected_.isEmpty());
        empty_->setVisible(state.closedShifts.isEmpty() && code_->text().isEmpty() && !state.isBusy);
        renderReport(state.reconciliation);
    }

private:
    void loadClosedShifts()
    {
        QPointer<ReconciliationSection> self(this);
        QCoro::connect(page_.controller().authoriseReconciliation(code_->text()), this, [self] {
            if (!self) return;
            self->code_->clear();
            const auto& shifts = self->page_.controller().state().closedShifts;
            if (shifts.size() == 1) self->selected_ = shifts.front().shiftNo;
            self->render(self->page_.controller().state());
        });
    }

    void renderReport(const std::optional<ShiftReconciliation>& reconciliation)
    {
        while (QLayoutItem* item = reportHost_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!reconciliation) return;
        auto* reportBody = new QWidget;
        auto* report = new CompanyGlassCard(reportBody, cardPadding);
        report->setObjectName(QStringLiteral("reconciliation_report"));
        auto* grid = new QGridLayout(reportBody);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(plainLabel(tr("Shift details"), CompanyTextStyle::titleMedium, LabelWrap::words), 0, 0, 1, 4);
        const auto pair = [grid](const QString& caption, const QString& value) {
            const int row = grid->rowCount();
            grid->addWidget(plainLabel(caption, CompanyTextStyle::bodyMedium, LabelWrap::words), row, 0);
            grid->addWidget(plainLabel(value, CompanyTextStyle::titleMedium, LabelWrap::words), row, 1, 1, 3);
        };
        pair(tr("Shift number"), reconciliation->shift.shiftNo);
        pair(tr("Cashier"), reconciliation->shift.cashierName);
        pair(tr("Ended"), dateText(reconciliation->shift.endTime.value_or(QDateTime())));

        int row = grid->rowCount();
        grid->addWidget(plainLabel(tr("Payment breakdown"), CompanyTextStyle::titleMedium, LabelWrap::words), row, 0);
        grid->addWidget(plainLabel(tr("Expected"), CompanyTextStyle::labelLarge, LabelWrap::words), row, 1);
        grid->addWidget(plainLabel(tr("Actual"), CompanyTextStyle::labelLarge, LabelWrap::words), row, 2);
        grid->addWidget(plainLabel(tr("Difference"), CompanyTextStyle::labelLarge, LabelWrap::words), row, 3);
        const ShiftTotals& t = reconciliation->totals;
        const QList<std::tuple<QString, QString, Decimal, Decimal>> tenders{
            {QStringLiteral("cash"), tr("Cash"), t.cash, t.actuals.cash},
            {QStringLiteral("card"), tr("Card"), t.card, t.actuals.card},
            {QStringLiteral("cheque"), tr("Cheque"), t.cheque, t.actuals.cheque},
            {QStringLiteral("voucher"), tr("Voucher"), t.voucher, t.actuals.voucher},
            {QStringLiteral("credit_note"), tr("Credit note"), t.creditNote, t.actuals.creditNote},
            {QStringLiteral("eft"), tr("EFT"), t.eft, t.actuals.eft}};
        const CompanyTheme& theme = currentCompanyTheme();
        for (const auto& [key, caption, expected, actual] : tenders) {
            row = grid->rowCount();
            const Decimal difference = actual - expected;
            grid->addWidget(plainLabel(caption, CompanyTextStyle::bodyMedium, LabelWrap::words), row, 0);
            grid->addWidget(plainLabel(moneyText(expected), CompanyTextStyle::bodyLarge, LabelWrap::words), row, 1);
            grid->addWidget(plainLabel(moneyText(actual), CompanyTextStyle::bodyLarge, LabelWrap::words), row, 2);
            auto* differenceLabel = plainLabel(moneyText(difference), CompanyTextStyle::titleMedium, LabelWrap::words);
            differenceLabel->setObjectName(QStringLiteral("difference_") + key);
            const QColor colour = difference.isZero() ? theme.tokens.success : theme.scheme.error;
            differenceLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
            grid->addWidget(differenceLabel, row, 3);
        }
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        grid->addWidget(divider, grid->rowCount(), 0, 1, 4);
        grid->addWidget(plainLabel(tr("Sales summary"), CompanyTextStyle::titleMedium, LabelWrap::words),
                        grid->rowCount(), 0, 1, 4);
        pair(tr("Total sales"), moneyText(t.sales));
        pair(tr("VAT received"), moneyText(t.vat));
        pair(tr("Discounts"), moneyText(t.discount));
        pair(tr("Returns"), moneyText(t.returns));
        pair(tr("Debtor sales"), moneyText(t.debtor));
        pair(tr("Difference"), moneyText(t.difference));
        reportHost_->addWidget(report);
    }

    LocalShiftManagementPage& page_;
    QLineEdit* code_;
    QPushButton* load_;
    QWidget* selectorRow_;
    QComboBox* selector_;
    QPushButton* generate_;
    QLabel* empty_;
    QVBoxLayout* reportHost_;
    QString selected_;
};

// ---- Close ----------------------------------------------------------------------------------------

class LocalShiftManagementPage::CloseSection : public QWidget {
public:
    // The page's texts: QWidget's own tr() would look them up under another context.
    static QString tr(const char* text) { return LocalShiftManagementPage::tr(text); }

    explicit CloseSection(LocalShiftManagementPage& page) : page_(page)
    {
        setObjectName(QStringLiteral("shift_close"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(plainLabel(tr("Close the active shift"), CompanyTextStyle::titleLarge, LabelWrap::words));
        layout->addWidget(plainLabel(tr("An online connection is required to close the shift. Enter the counted "
                                        "actual tender values; blank fields are submitted as zero."),
                                     CompanyTextStyle::bodyMedium, LabelWrap::words));
        auto* grid = new QGridLayout;
        const QList<std::pair<QString, QString>> fields{
            {QStringLiteral("actual_cash"), tr("Actual cash")},
            {QStringLiteral("actual_card"), tr("Actual card")},
            {QStringLiteral("actual_cheque"), tr("Actual cheque")},
            {QStringLiteral("actual_voucher"), tr("Actual voucher")},
            {QStringLiteral("actual_credit_note"), tr("Actual credit note")},
            {QStringLiteral("actual_eft"), tr("Actual EFT")},
            {QStringLiteral("actual_payout"), tr("Actual payout")}};
        for (int i = 0; i < fields.size(); ++i) {
            grid->addWidget(plainLabel(fields[i].second, CompanyTextStyle::labelLarge, LabelWrap::words), i, 0);
            auto* field = amountField(fields[i].first, QStringLiteral("0.00"));
            fields_.append(field);
            grid->addWidget(field, i, 1);
        }
        layout->addLayout(grid);
        close_ = new QPushButton(tr("Close shift"));
        close_->setProperty("companyVariant", QStringLiteral("filled"));
        close_->setObjectName(QStringLiteral("close_shift"));
        layout->addWidget(close_, 0, Qt::AlignLeft);
        connect(close_, &QPushButton::clicked, &page_, [page = &page_] { page->confirmClose(); });
    }

    void render(const ShiftManagementState& state)
    {
        for (QLineEdit* field : fields_)
            field->setEnabled(!state.isBusy);
        close_->setEnabled(!state.isBusy);
    }

    ShiftActuals actuals() const
    {
        return ShiftActuals{.cash = parseAmount(fields_[0]->text()),
                            .card = parseAmount(fields_[1]->text()),
                            .cheque = parseAmount(fields_[2]->text()),
                            .voucher = parseAmount(fields_[3]->text()),
                            .creditNote = parseAmount(fields_[4]->text()),
                            .eft = parseAmount(fields_[5]->text()),
                            .payout = parseAmount(fields_[6]->text()),
                            .debtor = Decimal()};
    }

private:
    LocalShiftManagementPage& page_;
    QList<QLineEdit*> fields_;
    QPushButton* close_;
};

// ---- The page -------------------------------------------------------------------------------------

LocalShiftManagementPage::LocalShiftManagementPage(const SignedInSession& session, std::function<void()> signOut,
                                                   ShiftManagementServices services, QWidget* parent)
    : QWidget(parent),
      controller_(std::make_unique<ShiftManagementController>(services.repository, session.terminal, session.employee,
                                                              services.closeWorkflow, std::move(signOut), session.shift,
                                                              shiftSlipLabels(), services.slipPrinter))
{
    setObjectName(QStringLiteral("shift_management_page"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);

    auto* heading = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(plainLabel(tr("Shift management"), CompanyTextStyle::headlineMedium, LabelWrap::words));
    titles->addWidget(plainLabel(tr("Manage the active shift, payouts, reconciliation, and shift close."),
                                 CompanyTextStyle::bodyLarge, LabelWrap::words));
    heading->addLayout(titles, 1);
    const QColor success = currentCompanyTheme().tokens.success;
    auto* badge = new QLabel(QStringLiteral("● ") + tr("OPEN SHIFT"));
    badge->setObjectName(QStringLiteral("open_shift_badge"));
    badge->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2, %3, %4, 30); border-radius: 12px; "
                                        "padding: 4px 12px; font-weight: bold;")
                             .arg(success.name())
                             .arg(success.red())
                             .arg(success.green())
                             .arg(success.blue()));
    heading->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(heading);

    busy_ = new QProgressBar;
    busy_->setObjectName(QStringLiteral("shift_busy"));
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setMaximumHeight(4);
    column->addWidget(busy_);

    auto* identityBody = new QWidget;
    auto* identityCard = new CompanyGlassCard(identityBody, cardPadding);
    identityCard->setObjectName(QStringLiteral("shift_identity"));
    auto* identity = new QGridLayout(identityBody);
    identity->setContentsMargins(0, 0, 0, 0);
    const QStringList captions{tr("Shift number"), tr("Branch"), tr("Terminal"), tr("Cashier"), tr("Started")};
    const QStringList keys{QStringLiteral("identity_shift_no"), QStringLiteral("identity_branch"),
                           QStringLiteral("identity_terminal"), QStringLiteral("identity_cashier"),
                           QStringLiteral("identity_started")};
    for (int i = 0; i < captions.size(); ++i) {
        identity->addWidget(plainLabel(captions[i], CompanyTextStyle::labelSmall, LabelWrap::words), 0, i);
        auto* value = plainLabel(QString(), CompanyTextStyle::titleMedium, LabelWrap::words);
        value->setObjectName(keys[i]);
        identity->addWidget(value, 1, i);
        identity_.append(value);
    }
    column->addWidget(identityCard);

    auto* chips = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    const QList<std::pair<QString, QString>> sections{{QStringLiteral("shift_overview_chip"), tr("Overview")},
                                                      {QStringLiteral("shift_payout_chip"), tr("Payout")},
                                                      {QStringLiteral("shift_reconciliation_chip"), tr("Reconciliation")},
                                                      {QStringLiteral("shift_close_chip"), tr("Close shift")}};
    for (int i = 0; i < sections.size(); ++i) {
        auto* chip = new QPushButton(sections[i].second);
        chip->setObjectName(sections[i].first);
        chip->setCheckable(true);
        chip->setProperty("companyVariant", QStringLiteral("chip"));
        group->addButton(chip, i);
        chips->addWidget(chip);
        chips_.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { showSection(static_cast<ShiftSection>(id)); });

    sectionHost_ = new QVBoxLayout;
    column->addLayout(sectionHost_);
    column->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new CompanyScrollColumn(content, maxPageWidth);
    scroll->placeChildAtTop();
    outer->addWidget(scroll);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("shift_message"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("background: #2b2118; color: white; border-radius: 8px; padding: 12px;"));
    message_->hide();
    messageTimer_ = new QTimer(this);
    messageTimer_->setSingleShot(true);
    connect(messageTimer_, &QTimer::timeout, message_, &QLabel::hide);

    connect(controller_.get(), &ShiftManagementController::stateChanged, this,
            [this](const ShiftManagementState& state) { render(state); });
    showSection(ShiftSection::overview);
    render(controller_->state());
    QCoro::connect(controller_->refresh(), this, [] {});
}

LocalShiftManagementPage::~LocalShiftManagementPage()
{
    // Work still in flight completes, but nothing it reports reaches this page.
    controller_->close();
}

Decimal LocalShiftManagementPage::parseAmount(const QString& text)
{
    return readTypedNumber(text).value_or(Decimal());
}

void LocalShiftManagementPage::showSection(ShiftSection section)
{
    const bool fade = current_ != nullptr;
    section_ = section;
    chips_[int(section)]->setChecked(true);
    delete current_;
    switch (section) {
    case ShiftSection::overview:
        current_ = new OverviewSection(*this);
        break;
    case ShiftSection::payout:
        current_ = new PayoutSection(*this);
        break;
    case ShiftSection::reconciliation:
        current_ = new ReconciliationSection(*this);
        break;
    case ShiftSection::close:
        current_ = new CloseSection(*this);
        break;
    }
    sectionHost_->addWidget(current_);
    current_->show();
    render(controller_->state());
    if (fade) {
        // The chosen section fades in over the one it replaces.
        auto* effect = new QGraphicsOpacityEffect(current_);
        effect->setOpacity(0);
        current_->setGraphicsEffect(effect);
        auto* animation = new QPropertyAnimation(effect, "opacity", effect);
        animation->setDuration(sectionFadeMilliseconds);
        animation->setEndValue(1.0);
        connect(animation, &QPropertyAnimation::finished, current_, [section = current_] {
            if (section) section->setGraphicsEffect(nullptr);
        });
        animation->start();
    }
}

void LocalShiftManagementPage::render(const ShiftManagementState& state)
{
    busy_->setVisible(state.isBusy);
    const LocalShift& shift = state.shift;
    identity_[0]->setText(shift.shiftNo);
    identity_[1]->setText(shift.branchName);
    identity_[2]->setText(QString::number(shift.terminalNo));
    identity_[3]->setText(shift.cashierName);
    identity_[4]->setText(dateText(shift.startTime));

    if (auto* overview = dynamic_cast<OverviewSection*>(current_.data())) overview->render(state);
    if (auto* payout = dynamic_cast<PayoutSection*>(current_.data())) payout->render(state);
    if (auto* reconciliation = dynamic_cast<ReconciliationSection*>(current_.data())) reconciliation->render(state);
    if (auto* close = dynamic_cast<CloseSection*>(current_.data())) close->render(state);

    if (state.failure || state.notice || state.bankBatchCloseFailed) showFeedback(state);
}

void LocalShiftManagementPage::showFeedback(const ShiftManagementState& state)
{
    QStringList lines;
    if (state.failure) {
        lines << failureText(*state.failure);
    } else if (state.notice) {
        lines << noticeText(*state.notice);
    }
    if (state.bankBatchCloseFailed) {
        lines << tr("The shift was closed, but the bank terminal batch closure could not be confirmed. Check the "
                    "bank terminal before closing its batch manually.");
    }
    message_->hide();
    message_->setText(lines.join(u'\n'));
    placeMessage();
    message_->show();
    message_->raise();
    messageTimer_->start(messageMilliseconds);
    // Shown once: the state forgets it (this renders again, without feedback).
    controller_->clearFeedback();
}

void LocalShiftManagementPage::placeMessage()
{
    const int width = qMin(560, qMax(200, this->width() - 48));
    message_->setFixedWidth(width);
    message_->adjustSize();
    message_->move((this->width() - width) / 2, qMax(0, this->height() - message_->height() - 24));
}

void LocalShiftManagementPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (message_->isVisible()) placeMessage();
}

void LocalShiftManagementPage::confirmClose()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("close_shift_confirmation"));
    dialog->setWindowTitle(tr("Close this shift?"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(plainLabel(tr("Close this shift?"), CompanyTextStyle::titleLarge, LabelWrap::words));
    layout->addWidget(plainLabel(
        tr("The shift must close successfully in the ERP before it can close locally. A slip will print using server "
           "data and you will be signed out. If the server is unavailable, the shift will stay open and you will stay "
           "signed in."),
        CompanyTextStyle::bodyMedium, LabelWrap::words));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel_close_shift"));
    auto* confirm = new QPushButton(tr("Close and sign out"));
    confirm->setObjectName(QStringLiteral("confirm_close_shift"));
    confirm->setProperty("companyVariant", QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(dialog, &QDialog::accepted, this, [this] {
        auto* close = dynamic_cast<CloseSection*>(current_.data());
        if (close) runClose(close->actuals());
    });
    dialog->open();
}

void LocalShiftManagementPage::runClose(ShiftActuals actuals)
{
    // A modal progress dialog the cashier cannot dismiss while the close runs.
    class ProgressDialog : public QDialog {
    public:
        using QDialog::QDialog;
        void reject() override {}
    };
    auto* progress = new ProgressDialog(this);
    progress->setObjectName(QStringLiteral("close_shift_progress"));
    progress->setWindowTitle(tr("Close shift"));
    progress->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(progress);
    layout->addWidget(plainLabel(tr("Close shift"), CompanyTextStyle::titleLarge, LabelWrap::words));
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    progress->setModal(true);
    progress->show();
    QPointer<QDialog> guard(progress);
    // Completes also when the page is gone (the sign-out replaces the dashboard).
    controller_->closeShift(actuals).then([guard](const std::optional<ShiftCloseResult>&) {
        if (guard) guard->deleteLater();
    });
}

} // namespace valtora
