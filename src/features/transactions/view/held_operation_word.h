#pragma once

// A held card operation the card terminal could not account for (its answer lost, and the terminal
// unable to say since) is settled by a supervisor who checks the terminal's own journal and says
// which it was. Every money page that shows held card money offers the same two buttons for it and
// asks the supervisor's code through the one supervisor code dialog.

#include "money/domain/pending_card_evidence.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QPushButton;
class QWidget;

namespace valtora {

class HeldOperationWord {
    Q_DECLARE_TR_FUNCTIONS(valtora::HeldOperationWord)

public:
    // "<prefix>_held_terminal_approved" and "<prefix>_held_terminal_declined".
    static QPushButton* makeButton(const QString& keyPrefix, bool approved);

    // The supervisor's code for the word, or none when cancelled.
    static QCoro::Task<std::optional<QString>> askCode(QWidget* parent, PendingCardEvidence held, bool approved);
};

} // namespace valtora
