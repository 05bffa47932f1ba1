#pragma once

#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;

namespace valtora {

// The dark welcome panel at the top of the overview ("dashboard_hero"): the "Dashboard" eyebrow, the
// greeting with the employee's login name, a line on the terminal's readiness and the terminal badge
// ("hero_terminal_badge": branch and "Terminal " with the number), which stands to the right of the
// text when the panel's content is at least 720 px wide and below it otherwise.
class DashboardHero : public QWidget {
    Q_OBJECT

public:
    static constexpr int badgeBesideWidth = 720;

    DashboardHero(const QString& loginName, const QString& branchName, qint64 terminalNo, QWidget* parent = nullptr);

    QWidget* badge() const { return badge_; }
    bool badgeBeside() const;
    QLabel* headline() const { return headline_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* row_;
    QWidget* badge_;
    QLabel* headline_;
};

} // namespace valtora
