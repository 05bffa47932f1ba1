#pragma once

// The Confirm IBT tab of the transfer screen: a transfer number typed or scanned to confirm its
// receipt, and the transfers awaiting receipt at this branch.

#include "features/ibt/application/local_ibt_state.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class IbtConfirmTab : public QWidget {
    Q_OBJECT

public:
    // Renders from `state`, which the transfer controller owns and changes; the typed number lives
    // in its field.
    explicit IbtConfirmTab(const LocalIbtState& state, QWidget* parent = nullptr);

    void clearNumber();
    // The transfers awaiting receipt, their loading or its failure.
    void renderPending();
    // Confirming is off while the page is busy or the pending transfers load.
    void renderControls();

signals:
    void confirmRequested(const QString& number);
    void viewRequested(const IbtRecord& record);

private:
    const LocalIbtState& state_;
    QLineEdit* number_ = nullptr;
    QPushButton* confirmButton_ = nullptr;
    QVBoxLayout* pendingHost_ = nullptr;
    QPointer<QWidget> pendingContent_;
};

} // namespace valtora
