#pragma once

// The transfer questions as the screen's modal dialogs: the supervisor code dialog for sending and
// confirming, and the details of one transfer.

#include "features/ibt/domain/ibt_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace valtora {

class ModalIbtDialogs final : public IbtDialogs {
public:
    // The dialogs open over the widget given to openOver(); until then, and once it is gone, the
    // questions answer as cancelled.
    void openOver(QWidget* parent) { parent_ = parent; }

    QCoro::Task<std::optional<QString>> authoriseSend() override;
    QCoro::Task<std::optional<QString>> authoriseConfirmation() override;
    QCoro::Task<> showDetails(IbtRecord record) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace valtora
