#pragma once

// The notice of a lost money journal, at the top of the signed-in dashboard: what was lost, that the
// card terminal's own journal is the place to check for money in flight, that the old file was kept
// (the log says where), and the supervisor's acknowledgement that lets the till go on. It owns nothing but its
// widgets; it renders the hold's state and sends the acknowledgement back.

#include "money/application/lost_journal_hold.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace valtora {

class StatusNotice;

class LostJournalNotice : public QWidget {
    Q_OBJECT

public:
    // The hold is borrowed and must outlive the notice (the wiring parents it to the notice).
    explicit LostJournalNotice(LostJournalHold& hold, QWidget* parent = nullptr);

    // Asks for the supervisor's code, then acknowledges.
    void acknowledge();

    // The texts, in the active language.
    static QString noticeText(const LostJournalHoldState& state);
    static QString failureText(LostJournalHoldFailure failure);

signals:
    // Whether the lost journal still holds the till; sent with every state.
    void holdChanged(bool holds);

private:
    void render(const LostJournalHoldState& state);

    QPointer<LostJournalHold> hold_;
    StatusNotice* notice_;
    QLabel* kept_;
    QLabel* failure_;
    QPushButton* acknowledge_;
};

} // namespace valtora
