// Apart from the bench: the sale session's fixture and the payment flow's cannot share a file.

#include "features/sales/domain/local_sales_repository.h"
#include "features/sales/session/session_fixture.h"

#include <memory>

namespace valtora::test {

// Declared again because the bench's header cannot be included here; a signature changed there has
// to be changed here by hand.
std::unique_ptr<LocalSalesRepository> makeDebtorPaymentsRepository();
std::optional<TerminalSalesConfiguration>& configurationOf(LocalSalesRepository& repository);

std::optional<TerminalSalesConfiguration>& configurationOf(LocalSalesRepository& repository)
{
    // Valid only for a repository from makeDebtorPaymentsRepository, as the cast is unchecked. The
    // reference points into the repository and ends with it.
    return static_cast<FakeSalesRepository&>(repository).configuration;
}

std::unique_ptr<LocalSalesRepository> makeDebtorPaymentsRepository()
{
    auto repository = std::make_unique<FakeSalesRepository>();
    TerminalSalesConfiguration configuration = vatConfiguration();
    configuration.paymentTerminalHost = QStringLiteral("127.0.0.1");
    repository->configuration = configuration;
    // Ids 1 and 2 match the bench's cash() and card(). The controller's tests expect all four for
    // one ticked invoice, but only CA and CC for two.
    repository->payTypes = {
        LocalPayType{.id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash"), .isCash = true},
        LocalPayType{.id = 2, .code = QStringLiteral("CC"), .description = QStringLiteral("Credit card")},
        LocalPayType{.id = 7, .code = QStringLiteral("WAR"), .description = QStringLiteral("Warranty")},
        LocalPayType{.id = 8, .code = QStringLiteral("pch"), .description = QStringLiteral("Purchase")}};
    return repository;
}

} // namespace valtora::test
