// The debtor payments screen driven through its controls, in English and Spanish, over the real
// payment on account against erp-sim, card-terminal-sim for card charges and their refunds, and
// dialogs whose answers the test queues: a payment posted and printed, a refused card payment
// released by a supervisor, and what the dashboard is told meanwhile.

#include "debtor_payments_bench.h"

#include "features/dashboard/signed_in_state.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/transactions/view/debtor_payment_dialogs.h"
#include "features/transactions/view/debtor_payments_page.h"
#include "l10n/app_translations.h"
#include "support/await.h"
#include "ui/tasks/guarded_action.h"
#include "ui/widgets/company_top_bar.h"
#include "ui/widgets/operations_metric.h"
#include "ui/widgets/operations_notice.h"
#include "ui/widgets/operations_table.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <deque>
#include <stdexcept>

using namespace valtora;
using namespace valtora::test;

namespace {

class ScriptedDebtorPaymentDialogs final : public DebtorPaymentDialogs {
public:
    explicit ScriptedDebtorPaymentDialogs(DebtorPaymentsBench& bench) : bench_(bench) {}

    std::deque<std::optional<QString>> releaseCodes;
    std::optional<QDate> day;
    bool dateFault = false; // set: the date dialog breaks with an error no step expects

    QCoro::Task<std::optional<QList<LocalSalePayment>>> collectPayments(QWidget*, DebtorTenderRequest request) override
    {
        co_return co_await bench_.collect()(std::move(request));
    }
    QCoro::Task<std::optional<QDate>> pickDate(QWidget*, QDate, QDate, QDate) override
    {
        if (dateFault) throw std::runtime_error("the date dialog broke");
        co_return day;
    }
    QCoro::Task<std::optional<QString>> releaseHeld(QWidget*, QList<PendingCardEvidence>) override
    {
        if (releaseCodes.empty()) co_return std::nullopt;
        const std::optional<QString> code = releaseCodes.front();
        releaseCodes.pop_front();
        co_return code;
    }

private:
    DebtorPaymentsBench& bench_;
};

template <typename T = QWidget> T* find(const QWidget& page, const QString& name)
{
    T* found = page.findChild<T*>(name);
    if (!found) qWarning("no control %s", qPrintable(name));
    return found;
}

} // namespace

class TestDebtorPaymentsPage : public QObject {
    Q_OBJECT

    std::unique_ptr<DebtorPaymentsBench> bench_;
    std::unique_ptr<ScriptedDebtorPaymentDialogs> dialogs_;
    std::unique_ptr<DebtorPaymentsPage> page_;
    QList<bool> reported_;
    QPointer<DebtorPaymentsPage> shownInDashboard_;

    DebtorPaymentsPage& page() { return *page_; }
    const DebtorPaymentsPageState& state() { return page_->controller().state(); }

    void showPage()
    {
        page_ = std::make_unique<DebtorPaymentsPage>(bench_->parts(), *dialogs_,
                                                     [this](bool pending) { reported_.append(pending); });
        page_->resize(1280, 800);
        page_->show();
        waitIdle();
    }

    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!state().busy, 20000); }

    void click(const QString& name)
    {
        auto* button = find<QPushButton>(page(), name);
        QVERIFY(button);
        QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name + QStringLiteral(" is not available")));
        QTest::mouseClick(button, Qt::LeftButton);
        waitIdle();
    }

    bool available(const QString& name)
    {
        auto* button = find<QPushButton>(page(), name);
        return button && button->isVisible() && button->isEnabled();
    }

    QString notice(const QString& name)
    {
        auto* shown = find<OperationsNotice>(page(), name);
        return shown && shown->isVisible() ? shown->message() : QString();
    }

    QString caption(const QString& name)
    {
        auto* button = find<QPushButton>(page(), name);
        return button ? button->text() : QString();
    }

    void type(const QString& name, const QString& text)
    {
        auto* field = find<QLineEdit>(page(), name);
        QVERIFY(field && field->isEnabled());
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Searches, taps Nkosi's row, ticks the sale and types the supervisor's code.
    void chooseTheSale()
    {
        type(QStringLiteral("debtor_search_field"), QStringLiteral("Nkosi"));
        QTest::keyClick(find<QLineEdit>(page(), QStringLiteral("debtor_search_field")), Qt::Key_Return);
        waitIdle();
        auto* table = find<OperationsTable>(page(), QStringLiteral("debtor_results"));
        QLabel* cell = nullptr;
        for (QLabel* label : table->findChildren<QLabel*>(QStringLiteral("operations_table_cell")))
            if (label->text() == QLatin1String("D000301")) cell = label;
        QVERIFY2(cell, "Nkosi's row is not shown with his customer number");
        QTest::mouseClick(cell, Qt::LeftButton);
        waitIdle();
        QVERIFY(state().selected);
        auto* tick = find<QCheckBox>(page(), QStringLiteral("debtor_invoice_%1").arg(bench_->flow.saleHeaderId));
        QVERIFY(tick && tick->isEnabled());
        QVERIFY(!available(QStringLiteral("debtor_capture")));
        QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(8, tick->height() / 2));
        QVERIFY(tick->isChecked());
        QCOMPARE(find<OperationsMetric>(page(), QStringLiteral("debtor_selected_total"))->value(),
                 QStringLiteral("R 115.00"));
        type(QStringLiteral("debtor_code_field"), QStringLiteral("4826"));
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral(
            "valtora_pos.api.warning=false\nvaltora_pos.returns.*=false\nvaltora_pos.debtor_payments.*=false"));
    }

    void init()
    {
        installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates));
        bench_ = std::make_unique<DebtorPaymentsBench>();
        dialogs_ = std::make_unique<ScriptedDebtorPaymentDialogs>(*bench_);
        reported_.clear();
    }

    void cleanup()
    {
        page_.reset();
        dialogs_.reset();
        bench_.reset();
        installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void aCardPaymentIsPostedAndPrinted()
    {
        showPage();
        QVERIFY(find<QWidget>(page(), QStringLiteral("debtor_empty_state"))->isVisible());
        QCOMPARE(caption(QStringLiteral("debtor_online_chip")), QStringLiteral("Online"));
        chooseTheSale();
        bench_->tenders.push_back(QList<ScriptedTender>{{DebtorPaymentsBench::card(), "115", true}});
        click(QStringLiteral("debtor_capture"));
        QVERIFY(!find<QWidget>(page(), QStringLiteral("debtor_capture"))->isVisible());
        QCOMPARE(page().findChildren<QWidget*>(QStringLiteral("debtor_captured_tender")).size(), 1);
        QVERIFY(!find<QLineEdit>(page(), QStringLiteral("debtor_code_field"))->isEnabled());
        QCOMPARE(caption(QStringLiteral("debtor_post")), QStringLiteral("Post debtor payment"));
        QCOMPARE(reported_.last(), true);

        click(QStringLiteral("debtor_post"));
        QCOMPARE(notice(QStringLiteral("debtor_notice")),
                 QStringLiteral("The debtor payment was allocated successfully."));
        QCOMPARE(caption(QStringLiteral("debtor_payment_number")), *state().outcome->receipt.paymentNumber);
        QVERIFY(!find<QWidget>(page(), QStringLiteral("debtor_retry_local"))->isVisible());
        QCOMPARE(bench_->printer.printed.size(), 1);
        QVERIFY(find<QLineEdit>(page(), QStringLiteral("debtor_code_field"))->text().isEmpty());
        QCOMPARE(page().findChildren<QWidget*>(QStringLiteral("debtor_history_entry")).size(), 1);
        QCOMPARE(reported_.last(), false);

        click(QStringLiteral("debtor_print_receipt"));
        QCOMPARE(bench_->printer.printed.size(), 2);
        QVERIFY(bench_->printer.printed.last().isCopy);
    }

    void aRefusedCardPaymentIsReleased_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("retry");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << QStringLiteral("ERP rejected the payment. Captured payments are retained; do not "
                                                   "collect them again.\nERP response: ")
                                 << QStringLiteral("Retry payment submission");
        QTest::newRow("Spanish") << QLocale(QLocale::Spanish, QLocale::Spain)
                                 << QStringLiteral("ERP rechazó el pago. Los pagos capturados se conservan; no los "
                                                   "cobre de nuevo.\nRespuesta de ERP: ")
                                 << QStringLiteral("Reintentar envío del pago");
    }

    void aRefusedCardPaymentIsReleased()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, refusal);
        QFETCH(QString, retry);
        installAppLocalization(locale);
        showPage();
        chooseTheSale();
        bench_->tenders.push_back(QList<ScriptedTender>{{DebtorPaymentsBench::card(), "115", true}});
        click(QStringLiteral("debtor_capture"));
        bench_->settleSaleElsewhere();
        click(QStringLiteral("debtor_post"));

        const QString shown = notice(QStringLiteral("debtor_failure"));
        QVERIFY2(shown.startsWith(refusal), qPrintable(shown));
        QCOMPARE(caption(QStringLiteral("debtor_post")), retry);
        QVERIFY(available(QStringLiteral("debtor_post")));
        QVERIFY(available(QStringLiteral("debtor_release")));
        QVERIFY(find<QLabel>(page(), QStringLiteral("debtor_held_details"))
                    ->text()
                    .contains(QStringLiteral("debtor-card-1")));
        QCOMPARE(reported_.last(), true);

        dialogs_->releaseCodes = {QStringLiteral("4826")};
        click(QStringLiteral("debtor_release"));
        QCOMPARE(bench_->cardRefunds().size(), 1);
        QVERIFY(bench_->kept().isEmpty());
        QVERIFY(!find<QWidget>(page(), QStringLiteral("debtor_release"))->isVisible());
        QVERIFY(find<QWidget>(page(), QStringLiteral("debtor_capture"))->isVisible());
        QCOMPARE(reported_.last(), false);
    }

    void spanishCaptions()
    {
        installAppLocalization(QLocale(QLocale::Spanish, QLocale::Spain));
        showPage();
        chooseTheSale();
        QCOMPARE(caption(QStringLiteral("debtor_capture")), QStringLiteral("Capturar pagos"));
        QCOMPARE(caption(QStringLiteral("debtor_online_chip")), QStringLiteral("En línea"));
        QCOMPARE(find<QLineEdit>(page(), QStringLiteral("debtor_code_field"))->placeholderText(),
                 QStringLiteral("Código de autorización del pago"));
        type(QStringLiteral("debtor_rate_field"), QStringLiteral("0"));
        click(QStringLiteral("debtor_capture"));
        QCOMPARE(notice(QStringLiteral("debtor_failure")),
                 QStringLiteral("Introduzca un tipo de cambio válido mayor que cero."));
    }

    // A card approval a refused payment left before a restart: the section, kept from the start,
    // holds the dashboard (sign-out refused, Shift management leads to it) until a supervisor
    // releases it, the charge refunded on the card terminal first.
    void aCardApprovalLeftBehindHoldsTheDashboardUntilReleased()
    {
        PendingCardEvidence left;
        left.kind = PendingCardCommandKind::debtorPayment;
        left.commandUuid = QStringLiteral("3f1e2d4c-0000-4000-8000-000000000077");
        left.terminalTransactionId = QStringLiteral("debtor-card-77");
        left.amount = *Decimal::parse("115");
        left.reference = QStringLiteral("T*** N***");
        left.shiftNo = bench_->flow.command().shift.shiftNo;
        left.terminalId = bench_->flow.command().terminal.id;
        bench_->evidence.leave(left, MoneyCommandState::refused);

        DashboardServices services;
        services.pages[DashboardSection::debtorPayments] = [this](const DashboardPageContext& context) -> QWidget* {
            auto* page = new DebtorPaymentsPage(bench_->parts(), *dialogs_, context.reportRecovery);
            shownInDashboard_ = page;
            return page;
        };
        services.keptFromStart = {DashboardSection::debtorPayments};
        DashboardPage dashboard(signedInDashboardState(QStringLiteral("thandi"), true, true, true),
                                std::move(services));
        dashboard.resize(1280, 800);
        dashboard.show();
        QTRY_VERIFY_WITH_TIMEOUT(dashboard.state().debtorRecoveryPending, 20000);
        auto* signOut = dashboard.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QVERIFY(!signOut->isEnabled());
        dashboard.select(DashboardSection::shiftManagement);
        QCOMPARE(dashboard.state().selectedSection, DashboardSection::debtorPayments);
        QVERIFY(shownInDashboard_ && shownInDashboard_->isVisible());
        auto* release = shownInDashboard_->findChild<QPushButton*>(QStringLiteral("debtor_release"));
        QVERIFY(release && release->isVisible() && release->isEnabled());
        QVERIFY(!shownInDashboard_->controller().state().mayCapture());

        dialogs_->releaseCodes = {QStringLiteral("4826")};
        QTest::mouseClick(release, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard.state().debtorRecoveryPending, 20000);
        QCOMPARE(bench_->cardRefunds(), QStringList{QStringLiteral("115.00")});
        QVERIFY(bench_->kept().isEmpty());
        QVERIFY(signOut->isEnabled());
    }

    void aChosenDayBecomesThePaymentDate()
    {
        showPage();
        chooseTheSale();
        dialogs_->day = QDate(2026, 12, 1);
        click(QStringLiteral("debtor_date"));
        QTRY_COMPARE(caption(QStringLiteral("debtor_date")), QStringLiteral("Date: 2026-12-01 00:00"));
        QCOMPARE(state().paymentDate, QDate(2026, 12, 1).startOfDay());
    }

    // A fault none of the page's steps expects is shown in the failure area, and the page takes
    // the next attempt.
    void anUnexpectedFaultIsShownAndThePageStaysUsable()
    {
        showPage();
        chooseTheSale();
        const QDateTime before = state().paymentDate;
        dialogs_->dateFault = true;
        click(QStringLiteral("debtor_date"));
        QTRY_COMPARE(notice(QStringLiteral("debtor_failure")), unexpectedActionFailureText());
        QCOMPARE(state().paymentDate, before);

        dialogs_->dateFault = false;
        dialogs_->day = QDate(2026, 12, 1);
        click(QStringLiteral("debtor_date"));
        QTRY_COMPARE(caption(QStringLiteral("debtor_date")), QStringLiteral("Date: 2026-12-01 00:00"));
    }
};

QTEST_MAIN(TestDebtorPaymentsPage)
#include "tst_debtor_payments_page.moc"
