#pragma once

// What tells the cashier that card money is held: a card payment or refund the ERP did not
// record. The notice says what became of it, the details list the held card approvals one a line
// (selectable, so that a supervisor can copy a card terminal's transaction id) and the release
// button lets a supervisor give them up; the page may put its own buttons (a retry, a cancel)
// before the release button in its row. The page gives the texts in its own words and language
// and the control keys, and decides from its state which parts are shown; a banner with none of
// them shown takes no room in the page's column. Held money is shown as a warning, never as good
// news: someone still has to finish or settle it.

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace valtora {

class StatusNotice;

struct HeldMoneyBannerContent {
    QString releaseText;
    // The page's buttons, shown before the release button in its row.
    QList<QPushButton*> buttons;
    // The details stand under the buttons' row, or between the notice and the row.
    bool detailsUnderButtons = false;
    struct {
        QString notice;
        QString details;
        QString release;
    } keys;
};

class HeldMoneyBanner : public QWidget {
    Q_OBJECT

public:
    explicit HeldMoneyBanner(const HeldMoneyBannerContent& content, QWidget* parent = nullptr);

    StatusNotice* notice() const { return notice_; }
    QLabel* details() const { return details_; }
    QPushButton* releaseButton() const { return release_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* part);

    StatusNotice* notice_;
    QLabel* details_;
    QPushButton* release_;
    QList<QWidget*> parts_;
};

} // namespace valtora
