// The banner of held card money as the lay-by and debtor payments screens build it: a banner with
// nothing shown leaves no gap in the page's column, the first part shown brings it back at once,
// and its details stand where the page asked.

#include "features/transactions/view/held_money_banner.h"
#include "features/transactions/view/held_operation_word.h"
#include "l10n/app_translations.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/status_notice.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace valtora;

namespace {

// A page's column: a widget above the banner and one under it, 16 apart as the pages space them.
struct Column {
    QWidget page;
    QWidget* above = new QWidget;
    QWidget* under = new QWidget;
    HeldMoneyBanner* banner;

    explicit Column(HeldMoneyBannerContent content)
    {
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        above->setFixedHeight(40);
        under->setFixedHeight(40);
        banner = new HeldMoneyBanner(content);
        column->addWidget(above);
        column->addWidget(banner);
        column->addWidget(under);
        column->addStretch(1);
        page.resize(800, 900);
        page.show();
    }

    void hideAll()
    {
        banner->notice()->setVisible(false);
        banner->details()->setVisible(false);
        banner->releaseButton()->setVisible(false);
    }
    int gapUnderAbove()
    {
        page.layout()->activate();
        return under->geometry().top() - above->geometry().bottom() - 1;
    }
};

HeldMoneyBannerContent content(bool detailsUnderButtons, QList<QPushButton*> buttons = {})
{
    HeldMoneyBannerContent out;
    out.releaseText = QStringLiteral("Release");
    out.buttons = std::move(buttons);
    out.detailsUnderButtons = detailsUnderButtons;
    out.keys = {.notice = QStringLiteral("held_notice"),
                .details = QStringLiteral("held_details"),
                .release = QStringLiteral("held_release")};
    return out;
}

} // namespace

class TestHeldMoneyBanner : public QObject {
    Q_OBJECT

private slots:
    void nothingShownLeavesNoGapInTheColumn()
    {
        Column column(content(false));
        column.hideAll();
        QVERIFY2(column.banner->isHidden(), "a banner with every part hidden still stands in the column");
        QCOMPARE(column.gapUnderAbove(), 16);
    }

    void theFirstPartShownBringsTheBannerBackAtOnce()
    {
        auto* retry = new QPushButton(QStringLiteral("Retry"));
        Column column(content(true, {retry}));
        column.hideAll();
        retry->setVisible(false);
        QVERIFY(column.banner->isHidden());

        // Read back with no event loop in between, as a page reads its parts while it renders.
        retry->setVisible(true);
        QVERIFY2(retry->isVisible(), "a page's own button shown in the banner is not visible");
        retry->setVisible(false);
        column.banner->releaseButton()->setVisible(true);
        QVERIFY(column.banner->releaseButton()->isVisible());
        QVERIFY(column.gapUnderAbove() > 32);
        column.banner->releaseButton()->setVisible(false);
        QVERIFY(column.banner->isHidden());
        QCOMPARE(column.gapUnderAbove(), 16);
    }

    // Held money waits for someone to finish or settle it: a warning, never the success look.
    void theNoticeIsAWarning()
    {
        Column column(content(false));
        auto* notice = column.page.findChild<StatusNotice*>(QStringLiteral("held_notice"));
        QVERIFY(notice);
        QCOMPARE(notice->kind(), StatusNoticeKind::warning);
        QCOMPARE(notice->tone(), currentCompanyTheme().warning);
    }

    void detailsStandWhereThePageAsked_data()
    {
        QTest::addColumn<bool>("detailsUnderButtons");
        QTest::newRow("debtor payments: between the notice and the buttons") << false;
        QTest::newRow("lay-by: under the buttons") << true;
    }
    void detailsStandWhereThePageAsked()
    {
        QFETCH(bool, detailsUnderButtons);
        auto* retry = new QPushButton(QStringLiteral("Retry"));
        Column column(content(detailsUnderButtons, {retry}));
        column.banner->notice()->setMessage(QStringLiteral("The card payment was refused."));
        column.banner->details()->setText(QStringLiteral("Card charge 42 for D000301: R 100.00"));
        column.page.layout()->activate();
        column.banner->layout()->activate();

        const int notice = column.banner->notice()->geometry().top();
        const int details = column.banner->details()->geometry().top();
        const int release = column.banner->releaseButton()->geometry().top();
        QVERIFY(notice < details && notice < release);
        QCOMPARE(details > release, detailsUnderButtons);
        // The page's buttons stand before the release button, in its row.
        const QRect releaseBox = column.banner->releaseButton()->geometry();
        QVERIFY(retry->geometry().top() < releaseBox.bottom() && releaseBox.top() < retry->geometry().bottom());
        QVERIFY(retry->geometry().right() < releaseBox.left());
    }

    // The buttons with which a supervisor says what the card terminal's own journal shows, in both
    // languages and under the page's control keys.
    void theTerminalJournalButtonsSpeakBothLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("approved");
        QTest::addColumn<QString>("declined");
        QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("Terminal's journal: approved")
                                 << QStringLiteral("Terminal's journal: declined");
        QTest::newRow("Spanish") << QStringLiteral("es") << QStringLiteral("Diario de la terminal: aprobada")
                                 << QStringLiteral("Diario de la terminal: rechazada");
    }

    void theTerminalJournalButtonsSpeakBothLanguages()
    {
        QFETCH(QString, language);
        QFETCH(QString, approved);
        QFETCH(QString, declined);
        installAppLocalization(QLocale(language));
        std::unique_ptr<QPushButton> yes(HeldOperationWord::makeButton(QStringLiteral("layby"), true));
        std::unique_ptr<QPushButton> no(HeldOperationWord::makeButton(QStringLiteral("layby"), false));
        installAppLocalization(QLocale(QStringLiteral("en")));
        QCOMPARE(yes->objectName(), QStringLiteral("layby_held_terminal_approved"));
        QCOMPARE(no->objectName(), QStringLiteral("layby_held_terminal_declined"));
        QCOMPARE(yes->text(), approved);
        QCOMPARE(no->text(), declined);
        QVERIFY(!yes->autoDefault() && !no->autoDefault());
    }
};

QTEST_MAIN(TestHeldMoneyBanner)
#include "tst_held_money_banner.moc"
