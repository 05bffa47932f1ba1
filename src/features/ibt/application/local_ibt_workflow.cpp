/*
 * Runs one send at a time: the repository creates the transfer, then the printer gets the stored
 * copy. The flag spans both steps, so a second call is refused while slips still print.
 */
#include "features/ibt/application/local_ibt_workflow.h"

#include "features/ibt/domain/local_ibt_exceptions.h"

namespace valtora {

namespace {

// Clears the in-flight flag however the send ends.
class SendingFlag {
public:
    explicit SendingFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~SendingFlag() { flag_ = false; }
    SendingFlag(const SendingFlag&) = delete;
    SendingFlag& operator=(const SendingFlag&) = delete;

private:
    bool& flag_;
};

} // namespace

LocalIbtWorkflow::LocalIbtWorkflow(LocalIbtRepository& repository, IbtSlipPrinter& slipPrinter)
    : repository_(repository), slipPrinter_(slipPrinter)
{
}

QCoro::Task<CreatedIbt> LocalIbtWorkflow::createAndPrint(CreateIbtCommand command, IbtSlipLabels labels)
{
    if (sending_) throw IbtSendInProgressException();
    // No suspension lies between the check and this line, so no other call on this thread can slip
    // in.
    const SendingFlag flag(sending_);

    CreatedIbt created = co_await repository_.createIbt(std::move(command));
    bool printed = false;
    try {
        co_await slipPrinter_.printSlip(IbtSlipDocument{created.record, created.printerName, std::move(labels)},
                                        slipCopies);
        printed = true;
    } catch (...) {
    }
    // The transfer exists by now, so the exception carries it rather than losing its number.
    if (!printed) throw IbtPrintingException(created);
    co_return created;
}

} // namespace valtora
