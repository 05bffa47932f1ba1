// A theme change animated over 200 ms: every frame shows colours between the theme shown before and
// the new one, moving one way only, and the change ends with the new theme applied whole (its style
// sheet included); a change asked for midway starts from what is shown, without a jump.

#include "ui/theme/company_theme.h"
#include "ui/theme/company_theme_transition.h"

#include <QApplication>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QtTest>

using namespace valtora;

Q_DECLARE_METATYPE(valtora::CompanyTheme)

namespace {

// The company theme with another accent and page background.
CompanyTheme nightTheme()
{
    CompanyTheme theme = buildCompanyTheme();
    theme.tokens.gold = QColor(0x20, 0x40, 0x80);
    theme.tokens.ivory = QColor(0x10, 0x10, 0x10);
    theme.scheme.primary = theme.tokens.gold;
    theme.scaffoldBackground = theme.tokens.ivory;
    return theme;
}

bool between(int value, int a, int b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

} // namespace

class TestCompanyThemeTransition : public QObject {
    Q_OBJECT

private slots:
    void init() { applyCompanyTheme(*qApp, buildCompanyTheme()); }
    void cleanupTestCase() { applyCompanyTheme(*qApp, buildCompanyTheme()); }

    void lerpMovesEveryColour()
    {
        const CompanyTheme day = buildCompanyTheme();
        const CompanyTheme night = nightTheme();
        QCOMPARE(lerpCompanyTheme(day, night, 0.0), day);
        QCOMPARE(lerpCompanyTheme(day, night, 1.0), night);
        const CompanyTheme half = lerpCompanyTheme(day, night, 0.5);
        QCOMPARE(half.tokens.gold, lerpColor(day.tokens.gold, night.tokens.gold, 0.5));
        QCOMPARE(half.scheme.primary, lerpColor(day.scheme.primary, night.scheme.primary, 0.5));
        QCOMPARE(half.scaffoldBackground, lerpColor(day.scaffoldBackground, night.scaffoldBackground, 0.5));
        QCOMPARE(half.tokens.bronze, day.tokens.bronze); // unchanged colours stay
    }

    void aChangeIsAnimatedOver200Ms()
    {
        const CompanyTheme day = buildCompanyTheme();
        const CompanyTheme night = nightTheme();
        CompanyThemeTransition transition(*qApp);
        QCOMPARE(transition.animation()->duration(), 200);
        QSignalSpy finished(&transition, &CompanyThemeTransition::finished);
        QList<QColor> golds;
        connect(&transition, &CompanyThemeTransition::frameShown, this, [&golds](const CompanyTheme& frame) {
            // What views paint from is the frame's theme, and the palette follows it.
            QCOMPARE(currentCompanyTheme(), frame);
            QCOMPARE(QApplication::palette().color(QPalette::Window), frame.palette().color(QPalette::Window));
            golds.append(frame.tokens.gold);
        });

        transition.start(night);
        QVERIFY(transition.isRunning());
        QVERIFY(finished.wait(5000));
        QVERIFY(!golds.isEmpty());
        // Towards the new accent, never back.
        for (qsizetype i = 0; i < golds.size(); ++i) {
            const QColor& gold = golds.at(i);
            QVERIFY(between(gold.red(), day.tokens.gold.red(), night.tokens.gold.red()));
            QVERIFY(between(gold.blue(), day.tokens.gold.blue(), night.tokens.gold.blue()));
            if (i > 0) QVERIFY(gold.blue() >= golds.at(i - 1).blue());
        }
        QCOMPARE(golds.last(), night.tokens.gold);
        QCOMPARE(currentCompanyTheme(), night);
        QCOMPARE(qApp->styleSheet(), night.styleSheet());
    }

    void aChangeMidwayStartsFromWhatIsShown()
    {
        const CompanyTheme night = nightTheme();
        CompanyThemeTransition transition(*qApp);
        transition.start(night);
        // Midway, as if one frame had been shown: then the way back starts there.
        const CompanyTheme shown = lerpCompanyTheme(buildCompanyTheme(), night, 0.5);
        showCompanyThemeColours(*qApp, shown);
        QList<CompanyTheme> frames;
        connect(&transition, &CompanyThemeTransition::frameShown, this,
                [&frames](const CompanyTheme& frame) { frames.append(frame); });
        QSignalSpy finished(&transition, &CompanyThemeTransition::finished);
        transition.start(buildCompanyTheme());
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.size(), 1); // the first change was dropped, not finished
        for (const CompanyTheme& frame : frames)
            QVERIFY(between(frame.tokens.gold.blue(), shown.tokens.gold.blue(), buildCompanyTheme().tokens.gold.blue()));
        QCOMPARE(currentCompanyTheme(), buildCompanyTheme());
    }
};

QTEST_MAIN(TestCompanyThemeTransition)
#include "tst_company_theme_transition.moc"
