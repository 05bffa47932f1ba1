/*
 * Runs one capture at a time from a button: a press opens a PaymentCaptureDialog, waits for it,
 * and passes the confirmed input to onAdd. The flag open_ spans the whole run, and render() turns
 * it, with the parameters, into the enabled state. The coroutine outlives single events, so the
 * button and the dialog are checked through QPointer after each wait.
 */
#include "money/view/dialogs/payment_capture_button.h"

#include "core/support/logging.h"
#include "money/view/dialogs/payment_capture_dialog.h"
#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"

#include <QTimer>

#include <exception>

#include <QCoro/QCoroTimer>

namespace valtora {

PaymentCaptureButton::PaymentCaptureButton(PaymentCaptureButtonParameters parameters, QWidget* parent)
    : QPushButton(parent), parameters_(std::move(parameters))
{
    setObjectName(QStringLiteral("payment_add"));
    setAutoDefault(false);
    setIcon(glyphIcon(Glyph::addCardOutlined, currentCompanyTheme().ink));
    setButtonVariant(this, CompanyButtonVariant::outlined);
    setMinimumHeight(44);
    connect(this, &QPushButton::clicked, this, [this] { QCoro::connect(captureFromPress(), this, [] {}); });
    render();
}

PaymentCaptureDialog* PaymentCaptureButton::captureDialog() const
{
    return dialog_.data();
}

void PaymentCaptureButton::setParameters(PaymentCaptureButtonParameters parameters)
{
    parameters_ = std::move(parameters);
    render();
}

void PaymentCaptureButton::render()
{
    setText(parameters_.label);
    // A due of zero or less leaves nothing to tender, so it disables the button as an empty method
    // list does.
    setEnabled(!parameters_.isBusy && !open_ && !parameters_.methods.isEmpty() && parameters_.due.signum() > 0);
}

QCoro::Task<> PaymentCaptureButton::captureFromPress()
{
    // A press is an event: a failure of onAdd ends here, logged, instead of leaving the event loop.
    try {
        co_await capture();
    } catch (const std::exception& error) {
        qCWarning(logging::localSales) << "Adding a tender failed:" << error.what();
    } catch (...) {
        qCWarning(logging::localSales) << "Adding a tender failed.";
    }
}

QCoro::Task<> PaymentCaptureButton::capture()
{
    if (!isEnabled() || open_) co_return;
    // Set before the first wait, so that a second press in the meantime returns above.
    open_ = true;
    render();
    QPointer<PaymentCaptureButton> self(this);
    // The press ends its frame before the dialog opens over it.
    QTimer frame;
    frame.setSingleShot(true);
    frame.start(0);
    co_await frame;
    if (!self) co_return;

    // A copy: setParameters() may replace the member while the dialog or onAdd runs.
    const PaymentCaptureButtonParameters parameters = parameters_;
    auto* dialog = new PaymentCaptureDialog(parameters.methods, parameters.due, parameters.terminalAvailable,
                                            parameters.allowCashChange, parameters.partialOnly,
                                            parameters.onValidateCreditNote, window());
    dialog_ = dialog;
    QPointer<PaymentCaptureDialog> guard(dialog);
    co_await showSaleDialog(dialog);
    std::optional<PaymentCaptureInput> input;
    if (guard) {
        input = guard->input();
        guard->deleteLater();
    }
    if (!self) co_return;
    // The dialog is deleted later, so the pointer is cleared by hand before onAdd runs.
    dialog_ = nullptr;

    // Cleared also when onAdd throws; the failure then passes on.
    struct ClearOpen {
        QPointer<PaymentCaptureButton> button;
        // open_ falls before render() reads it, and freed() comes last, so its receivers find the
        // state already updated.
        ~ClearOpen()
        {
            if (!button) return;
            button->open_ = false;
            button->render();
            emit button->freed();
        }
    } clear{self};
    // Cancel leaves input empty and nothing is added.
    if (input && parameters.onAdd && self->isVisible()) {
        auto onAdd = parameters.onAdd;
        co_await onAdd(*input);
    }
}

} // namespace valtora
