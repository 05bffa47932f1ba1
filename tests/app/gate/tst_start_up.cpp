// The entry steps: the framework error hook, the global observer of state holders and the
// showing of the root view.

#include "support/await.h"

#include "app/app_state_observer.h"
#include "app/bootstrap.h"
#include "app/framework_error_hook.h"
#include "core/database/operational/operational_database.h"
#include "core/support/logging.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QtTest>

#include <stdexcept>
#include <vector>

using namespace valtora;

namespace {

// Holds copies of the text and category, because the context handed to a message handler is valid
// only during the call.
struct LoggedMessage {
    QtMsgType type;
    QString category;
    QString text;
};

// The list is shared by the handler and the tests and grows over the whole run. Tests therefore
// note its size and look at what was added after that, instead of clearing it.
std::vector<LoggedMessage>& logged()
{
    static std::vector<LoggedMessage> messages;
    return messages;
}

// The handler that was active before captureLog, kept by initTestCase. It is null until then,
// hence the check before forwarding.
QtMessageHandler testLog = nullptr;

// Stands for the developer log: records what reaches it, then hands it on to QtTest's own log.
void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    logged().push_back({type, QString::fromUtf8(context.category ? context.category : ""), message});
    if (testLog) testLog(type, context, message);
}

// Takes a list size noted earlier and copies the entries from there on: with a mark of 5 and 8
// entries, it returns the last 3. Being a copy, the result stays valid when further messages are
// logged. The mark must not exceed the current size.
std::vector<LoggedMessage> loggedSince(std::size_t mark)
{
    return {logged().begin() + static_cast<std::ptrdiff_t>(mark), logged().end()};
}

// A page that misuses the painter while it is drawn, as a faulty view would.
class FaultyPage : public QWidget {
public:
    // Lets a test prove that a grab really ran paintEvent.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPixmap nothing;
        // Beginning on a null pixmap fails, so Qt logs a QPainter::begin warning and this painter
        // stays inactive. That warning is the framework error the drawing test looks for.
        QPainter painter(&nothing);
        // A second painter, on the widget itself, fills it after the failed one. The white pixel
        // checked later shows that drawing went on past the error.
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

QCoro::Task<std::unique_ptr<QWidget>> buildFaultyPage()
{
    auto page = std::make_unique<FaultyPage>();
    page->resize(320, 200);
    co_return page;
}

QCoro::Task<std::unique_ptr<QWidget>> buildNothing()
{
    throw std::runtime_error("the root view could not be built");
    // Never reached, but the co_return makes this function a coroutine. The exception is therefore
    // carried by the task to whoever awaits it, instead of leaving the plain call.
    co_return std::unique_ptr<QWidget>();
}

// State holders and states, as a feature's controller reports them.
class SampleController {};
// The virtual destructor makes the type polymorphic, so typeid on a SampleState reference yields
// the derived type, such as Idle.
struct SampleState {
    virtual ~SampleState() = default;
};
struct Idle final : SampleState {};
struct Busy final : SampleState {};

template <typename T> struct Wrapper {
};

} // namespace

namespace valtora::sample {
// Kept out of the anonymous namespace so that its full name is predictable when it appears as a
// template argument.
struct NamespacedState {};
} // namespace valtora::sample

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Goes in before bootstrap, so that a handler installed there can pass its messages on to
        // this one. Installed afterwards, it would replace that handler.
        testLog = qInstallMessageHandler(captureLog);
        // Without this check, the later test could not tell that it was bootstrap that installed
        // the observer.
        QVERIFY(!AppStateObserver::installed());
        // Runs once for the whole class: the tests below share this page and the installed
        // observer.
        root_ = test::await(bootstrap(buildFaultyPage));
    }

    void bootstrapShowsTheRootViewAndInstallsTheObserver()
    {
        QVERIFY(root_ != nullptr);
        QVERIFY(root_->isVisible());
        QVERIFY(AppStateObserver::installed() != nullptr);
    }

    // The window opens within the screen: on a small screen the terminal's 1280 x 800 shrinks to
    // what the screen offers, a window that fits keeps its size.
    void theWindowFitsItsScreen_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<bool>("fits");
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        // The expectation depends on the machine: with 1920 x 1040 available the size is unchanged
        // and fits is true; with 1024 x 768 it is cut to 1024 x 768 and fits is false.
        QTest::newRow("the terminal's size") << QSize(1280, 800) << (QSize(1280, 800).boundedTo(available) == QSize(1280, 800));
        // Derived from the real screen, so the height is 200 too large on whatever machine runs
        // the test.
        QTest::newRow("taller than the screen") << QSize(400, available.height() + 200) << false;
        QTest::newRow("small") << QSize(320, 200) << true;
    }

    void theWindowFitsItsScreen()
    {
        QFETCH(QSize, asked);
        QFETCH(bool, fits);
        QWidget window;
        // Smaller than the sizes asked for in the rows, so the minimum does not enlarge the window
        // before fitToScreen sees it.
        window.setMinimumSize(300, 180);
        window.resize(asked);
        fitToScreen(window);
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        QVERIFY2(window.width() <= available.width() && window.height() <= available.height(),
                 qPrintable(QStringLiteral("%1 x %2 on a screen of %3 x %4")
                                .arg(window.width()).arg(window.height()).arg(available.width()).arg(available.height())));
        // A window that had to shrink is checked only against the screen's bounds, not for an
        // exact size.
        if (fits) QCOMPARE(window.size(), asked);
    }

    void aFrameworkErrorWhileDrawingIsLoggedWithItsStackAndTheApplicationGoesOn()
    {
        // The cast relies on bootstrap having been given buildFaultyPage and handing back the page
        // it built.
        auto* page = static_cast<FaultyPage*>(root_.get());
        QVERIFY(QTest::qWaitForWindowExposed(page));
        // Marked after the window is exposed, so that errors from its earlier paints are not taken
        // for the one provoked here.
        const std::size_t mark = logged().size();
        const int paintsBefore = page->paints;
        // The grab paints synchronously, so the paint count and the log can be checked straight
        // away.
        const QImage first = page->grab().toImage();
        QVERIFY(page->paints > paintsBefore);

        const auto messages = loggedSince(mark);
        // Searched for by its beginning, since one faulty paint may log other messages as well.
        const auto error = std::find_if(messages.begin(), messages.end(), [](const LoggedMessage& m) {
            return m.text.startsWith(QStringLiteral("Framework error: QPainter::begin"));
        });
        QVERIFY2(error != messages.end(), "the painter's error did not reach the log");
        QCOMPARE(error->type, QtWarningMsg);
        const QStringList lines = error->text.split(QLatin1Char('\n'));
        // The first line is the message and the frames follow, starting with "#0 " on the second
        // line.
        QVERIFY2(lines.size() > 3, "no stack trace");
        QVERIFY(lines.at(1).startsWith(QStringLiteral("#0 ")));

        // Still running: the page draws again and the event loop delivers.
        QVERIFY(!first.isNull());
        QCOMPARE(first.pixelColor(10, 10), QColor(Qt::white));
        bool delivered = false;
        QTimer::singleShot(0, page, [&delivered] { delivered = true; });
        QTRY_VERIFY(delivered);
        QVERIFY(page->isVisible());
        QVERIFY(!QCoreApplication::closingDown());
    }

    void theTerminalsOwnMessagesPassUnchanged()
    {
        const std::size_t mark = logged().size();
        qCWarning(logging::app) << "own warning";
        qCWarning(logging::syncUpload) << "upload failed";
        // Comes in the default category, which isFrameworkCategory counts as the framework's, yet
        // it must arrive without the "Framework error" prefix.
        qInfo() << "plain info";
        const auto messages = loggedSince(mark);
        QCOMPARE(messages.size(), std::size_t{3});
        QCOMPARE(messages.at(0).text, QStringLiteral("own warning"));
        QCOMPARE(messages.at(1).text, QStringLiteral("upload failed"));
        QCOMPARE(messages.at(2).text, QStringLiteral("plain info"));
    }

    void frameworkCategories_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("framework");
        QTest::newRow("default") << "default" << true;
        QTest::newRow("qt.qpa") << "qt.qpa.fonts" << true;
        QTest::newRow("root") << "valtora_pos" << false;
        QTest::newRow("child") << "valtora_pos.sync.upload" << false;
        // Starting with the terminal's root category is not enough: a child needs a dot after the
        // root name, so this one counts as the framework's.
        QTest::newRow("look-alike") << "valtora_posx" << true;
    }

    void frameworkCategories()
    {
        QFETCH(QString, category);
        QTEST(isFrameworkCategory(category.toUtf8().constData()), "framework");
    }

    void stateChangesAreLoggedWithTheTypesOfTheObjects()
    {
        const std::size_t mark = logged().size();
        const SampleController controller;
        const Idle idle;
        const Busy busy;
        // The static type of both references is SampleState, so the expected "Idle -> Busy" shows
        // that the names come from the dynamic types.
        const SampleState& before = idle;
        const SampleState& after = busy;
        reportStateChange(controller, before, after);
        // The same object before and after is still reported; equal states are not filtered out.
        reportStateChange(controller, busy, busy);
        const auto messages = loggedSince(mark);
        QCOMPARE(messages.size(), std::size_t{2});
        QCOMPARE(messages.at(0).text, QStringLiteral("onChange(SampleController, Idle -> Busy)"));
        QCOMPARE(messages.at(1).text, QStringLiteral("onChange(SampleController, Busy -> Busy)"));
        // No logger name.
        QCOMPARE(messages.at(0).category, QStringLiteral("default"));
    }

    void stateErrorsAreLoggedWithTheirTypeAndAStackTrace()
    {
        const std::size_t mark = logged().size();
        const SampleController controller;
        reportStateError(controller, OperationalDatabaseOpenException());
        reportStateError(controller, std::make_exception_ptr(std::runtime_error("boom")));
        // An int can be thrown but carries no exception class to name, so the log says "unknown".
        reportStateError(controller, std::make_exception_ptr(42));
        const auto messages = loggedSince(mark);
        QCOMPARE(messages.size(), std::size_t{3});
        const QStringList first = messages.at(0).text.split(QLatin1Char('\n'));
        QCOMPARE(first.front(), QStringLiteral("onError(SampleController, OperationalDatabaseOpenException)"));
        QVERIFY2(first.size() > 2 && first.at(1).startsWith(QStringLiteral("#0 ")), "no stack trace");
        // Takes the text up to the first line break, leaving out the stack trace.
        QCOMPARE(messages.at(1).text.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("onError(SampleController, runtime_error)"));
        QCOMPARE(messages.at(2).text.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("onError(SampleController, unknown)"));
        // The error's text is not logged: only its type.
        QVERIFY(!messages.at(1).text.contains(QStringLiteral("boom")));
        QCOMPARE(messages.at(0).category, QStringLiteral("default"));
    }

    void typeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("anonymous namespace") << stateTypeName(typeid(Idle)) << "Idle";
        QTest::newRow("nested namespaces") << stateTypeName(typeid(sample::NamespacedState)) << "NamespacedState";
        // Only the outer type loses its namespace; the argument inside the brackets stays fully
        // qualified.
        QTest::newRow("template keeps its arguments")
            << stateTypeName(typeid(Wrapper<sample::NamespacedState>)) << "Wrapper<valtora::sample::NamespacedState>";
    }

    void typeNames()
    {
        QFETCH(QString, name);
        QTEST(name, "expected");
    }

    void withNoObserverReportsGoNowhere()
    {
        // Installing null turns reporting off and hands back the previous observer, which is put
        // back at the end for the tests that follow.
        const auto observer = AppStateObserver::install(nullptr);
        const std::size_t mark = logged().size();
        reportStateChange(SampleController(), Idle(), Busy());
        QCOMPARE(logged().size(), mark);
        AppStateObserver::install(observer);
    }

    void aBuilderFailurePassesOn()
    {
        // The exception thrown in the builder's coroutine has to travel through bootstrap and the
        // await with its type intact.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(bootstrap(buildNothing)));
    }

    // Destroys the shared page after the last test, while the application object still exists.
    void cleanupTestCase() { root_.reset(); }

private:
    std::unique_ptr<QWidget> root_;
};

QTEST_MAIN(TestStartUp)
#include "tst_start_up.moc"
