// The tender dialog of account and lay-by payments, in English and Spanish: a card the terminal
// approved (card-terminal-sim on loopback), a credit note taken, a credit note refused for its
// balance, and a card on a terminal that says nothing: while the till waits (with the branch
// network's time-outs), after the cashier stopped waiting, and after the till gave up, each in the
// room of a 1280x800 and of an 800x600 screen.

#include "captures/capture_session.h"

#include "card_terminal_sim.h"
#include "features/transactions/tender_doubles.h"
#include "features/transactions/view/transaction_payment_dialog.h"
#include "money/application/card_operation_runner.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "money/view/dialogs/payment_capture_button.h"
#include "money/view/dialogs/payment_capture_dialog.h"
#include "money/view/dialogs/payment_collection_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

using namespace valtora;

namespace {

Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

void settle(int milliseconds = 150)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000) return false;
        settle(20);
    }
    return true;
}

template <typename T> T* find(QWidget* parent, const char* key)
{
    return parent->findChild<T*>(QString::fromLatin1(key));
}

void click(QWidget* parent, const char* key)
{
    if (auto* button = find<QAbstractButton>(parent, key)) button->click();
    settle();
}

void choose(QWidget* parent, const char* key, int index)
{
    if (auto* box = find<QComboBox>(parent, key)) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
}

void type(QWidget* parent, const char* key, const QString& text)
{
    if (auto* field = find<QLineEdit>(parent, key)) field->setText(text);
}

struct Tender {
    QString method; // "card" or "note"
    QString amount;
    QString note;
};

class TenderScenes {
public:
    explicit TenderScenes(capture::CaptureSession& session) : session_(session)
    {
        terminalSim_.listen();
        terminal_.emplace(terminalSim_.port(), std::chrono::milliseconds(5000), std::chrono::milliseconds(5000));
        cardOperations_ = std::make_unique<CardOperationRunner>(evidence_.journal(), *terminal_, [this] {
            return QStringLiteral("%1-91d4-4b7a-a3c2-5f0c3a8e91d4").arg(++ids_, 8, 16, QLatin1Char(u'0'));
        });

        notes_.notes.insert(QStringLiteral("CN-1042"),
                            ValidatedCreditNote{QStringLiteral("CN-1042"), money("400"), money("150"), false,
                                                QStringLiteral("INV-0000871")});
    }

    // A card of 1200 on a terminal that says nothing, in a dialog of each size: "waiting" while the
    // till still waits (the branch network's time-outs), "stopped" after Stop waiting, "given_up"
    // once the till gave up (short time-outs, to get there). Each on a terminal of its own, so that
    // no exchange left running reaches another scene.
    void silentCardScene(const QString& title, const QString& outcome)
    {
        for (const QSize& size : {QSize(720, 680), QSize(760, 560)}) {
            CardTerminalSim silent;
            silent.setDefaultAnswer(CardTerminalSimAnswer::silence());
            silent.listen();
            const bool givesUp = outcome == u"given_up";
            KavoCardPaymentTerminal terminal(silent.port(), KavoCardPaymentTerminal::defaultConnectTimeout,
                                             givesUp ? std::chrono::milliseconds(300)
                                                     : KavoCardPaymentTerminal::defaultResponseTimeout);
            CardOperationRunner runner(evidence_.journal(), terminal, [this] {
                return QStringLiteral("%1-91d4-4b7a-a3c2-5f0c3a8e91d4").arg(++ids_, 8, 16, QLatin1Char(u'0'));
            });
            scene(QStringLiteral("card_%1_%2x%3").arg(outcome).arg(size.width()).arg(size.height()), title,
                  PendingCardCommandKind::debtorPayment, "1850",
                  {Tender{QStringLiteral("card"), QStringLiteral("1200"), {}}}, &runner, size,
                  [outcome](PaymentCollectionDialog* dialog) {
                      waitFor([dialog] { return find<QWidget>(dialog, "payment_card_wait")->isVisible(); });
                      if (outcome == u"waiting") {
                          settle(1500);
                      } else if (outcome == u"stopped") {
                          click(dialog, "payment_card_wait_stop");
                      } else {
                          waitFor([dialog] { return !find<QWidget>(dialog, "payment_card_wait")->isVisible(); });
                      }
                  });
        }
    }

    // Opens the dialog for `due`, takes the tenders as a cashier would and saves it; `runner` (none:
    // the usual one) charges the cards and `afterConfirm` (none: wait for the tender) runs once a
    // card is confirmed.
    void scene(const QString& name, const QString& title, PendingCardCommandKind kind, const char* due,
               const QList<Tender>& tenders, CardOperationRunner* runner = nullptr, QSize size = QSize(720, 680),
               std::function<void(PaymentCollectionDialog*)> afterConfirm = {})
    {
        const bool spanish = session_.language() == QLatin1String("es");
        const QList<LocalPayType> payTypes{
            LocalPayType{1, QStringLiteral("CASH"), spanish ? QStringLiteral("Efectivo") : QStringLiteral("Cash"),
                         true},
            LocalPayType{2, QStringLiteral("CC"),
                         spanish ? QStringLiteral("Tarjeta de crédito") : QStringLiteral("Credit card"), false},
            LocalPayType{3, QStringLiteral("CN"),
                         spanish ? QStringLiteral("Nota de crédito") : QStringLiteral("Credit note"), false}};
        TerminalSalesConfiguration configuration;
        configuration.paymentTerminalHost = QStringLiteral("127.0.0.1");
        QWidget context;
        context.resize(1280, 800);
        context.show();
        TransactionPaymentServices services{
            .creditNotes = notes_,
            .journal = evidence_.journal(),
            .cardOperations = runner ? *runner : *cardOperations_,
            .now = {}};
        // A command of its own: a card left unsettled by one scene is no business of the next.
        TransactionCardCommand command{kind, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                       QStringLiteral("Thandi Nkosi"), QStringLiteral("S-0042"), 1};
        bool answered = false;
        auto run = [](QCoro::Task<std::optional<QList<LocalSalePayment>>> task, bool* done) -> QCoro::Task<> {
            co_await std::move(task);
            *done = true;
        }(collectTransactionPayments(title, configuration, &context, services, command, payTypes, money(due)),
                                                                                            &answered);
        auto* dialog = context.findChild<PaymentCollectionDialog*>();
        if (!dialog) {
            std::fprintf(stderr, "capture: the tender dialog did not open\n");
            return;
        }
        settle();
        for (const Tender& tender : tenders) {
            click(dialog, "payment_add");
            PaymentCaptureButton* button = dialog->captureButton();
            if (!waitFor([button] { return button->captureDialog() && button->captureDialog()->isVisible(); })) break;
            PaymentCaptureDialog* capture = button->captureDialog();
            if (tender.method == u"card") {
                choose(capture, "payment_method_input", 1);
                type(capture, "payment_amount_input", tender.amount);
            } else {
                choose(capture, "payment_method_input", 2);
                type(capture, "payment_reference_input", tender.note);
                click(capture, "validate_credit_note");
                waitFor([capture] { return capture->validation().has_value(); });
                type(capture, "payment_amount_input", tender.amount);
            }
            click(capture, "payment_confirm");
            if (afterConfirm && tender.method == u"card") {
                afterConfirm(dialog);
                continue;
            }
            waitFor([button] { return !button->isOpen(); });
        }
        dialog->resize(size);
        settle(300);
        const QString file =
            QDir(session_.folder()).filePath(QStringLiteral("tender_%1_%2.png").arg(name, session_.language()));
        if (dialog->grab().save(file))
            session_.noteWritten(file);
        else
            std::fprintf(stderr, "capture: could not write %s\n", qPrintable(file));
        // A dialog still waiting on the terminal is let go of first.
        click(dialog, "payment_card_wait_stop");
        waitFor([dialog] { return !dialog->parameters().isPosting; });
        delete dialog;
        waitFor([&answered] { return answered; });
    }

private:
    capture::CaptureSession& session_;
    CardTerminalSim terminalSim_;
    std::optional<KavoCardPaymentTerminal> terminal_;
    test::TableCreditNotes notes_;
    test::JournalOnDisk evidence_;
    std::unique_ptr<CardOperationRunner> cardOperations_;
    int ids_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    TenderScenes scenes(session);
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        const bool spanish = language == QLatin1String("es");
        // The captions the debtor and lay-by pages give the completion button.
        const QString review = spanish ? QStringLiteral("Revisar pagos") : QStringLiteral("Review payments");
        const QString receive = spanish ? QStringLiteral("Recibir pago") : QStringLiteral("Receive payment");
        scenes.scene(QStringLiteral("approved_card"), review, PendingCardCommandKind::debtorPayment, "1850",
                     {Tender{QStringLiteral("card"), QStringLiteral("1200"), {}}});
        scenes.scene(QStringLiteral("credit_note"), receive, PendingCardCommandKind::laybyInstalment, "500",
                     {Tender{QStringLiteral("note"), QStringLiteral("150"), QStringLiteral("cn-1042")}});
        scenes.scene(QStringLiteral("credit_note_refused"), review, PendingCardCommandKind::debtorPayment, "500",
                     {Tender{QStringLiteral("note"), QStringLiteral("100"), QStringLiteral("CN-1042")},
                      Tender{QStringLiteral("note"), QStringLiteral("60"), QStringLiteral("cn-1042")}});
        for (const QString& outcome : {QStringLiteral("waiting"), QStringLiteral("stopped"), QStringLiteral("given_up")})
            scenes.silentCardScene(review, outcome);
    }
    return session.finish();
}
