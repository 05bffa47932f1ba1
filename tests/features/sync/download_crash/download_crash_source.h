#pragma once

// The ERP side of the download crash test: an endless, deterministic stream of product changes
// (change k has cursor and version k), cut into pages of varying size, and what the terminal's
// product table must hold once the changes up to a cursor are applied. Products are inserted in
// the first round, updated in most later rounds and deleted in every fifth one; one product holds
// local work from the start, so each of its changes must leave it a conflict with its local data.

#include "features/sync/domain/sync_api_exception.h"
#include "features/sync/domain/sync_change_page.h"
#include "features/sync/domain/sync_readiness.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace valtora::test::download_crash {

constexpr std::int64_t productCount = 200;
// The product the terminal edited before the first download.
constexpr std::int64_t localProduct = 7;

inline std::int64_t productOf(std::int64_t k)
{
    return (k - 1) % productCount;
}

inline std::int64_t roundOf(std::int64_t k)
{
    return (k - 1) / productCount;
}

inline std::string guidOf(std::int64_t product)
{
    return "p-" + std::to_string(product);
}

inline std::int64_t idOf(std::int64_t product)
{
    return 1000 + product;
}

inline SyncOperation operationOf(std::int64_t k)
{
    const auto round = roundOf(k);
    if (round == 0) return SyncOperation::insert;
    return round % 5 == 4 ? SyncOperation::remove : SyncOperation::update;
}

inline std::string descriptionOf(std::int64_t k)
{
    return "d-" + std::to_string(k);
}

inline ServerChange sourceChange(std::int64_t k)
{
    const auto product = productOf(k);
    ServerChange change;
    change.cursor = std::to_string(k);
    change.tableName = "product";
    change.recordGuid = guidOf(product);
    change.operation = operationOf(k);
    change.serverVersion = k;
    // Member by member: a braced list copies every member once more, and the children build tens
    // of thousands of these under the sanitizers.
    nlohmann::ordered_json& payload = change.payload;
    payload = nlohmann::ordered_json::object();
    payload["id"] = idOf(product);
    payload["guid_product"] = change.recordGuid;
    payload["ean"] = "E" + std::to_string(product);
    payload["description"] = descriptionOf(k);
    payload["price"] = static_cast<double>(k % 1000) + 0.5;
    payload["weighted"] = k % 2 == 0;
    payload["jparams"] = nlohmann::ordered_json::object();
    payload["jparams"]["k"] = k;
    payload["deleted_at"] = nullptr;
    payload["erp_only"] = "ignored";
    return change;
}

// The page after the cursor: 1 to 100 changes, its size a function of where it starts.
inline SyncChangePage sourcePage(std::int64_t after)
{
    SyncChangePage page;
    const std::int64_t size = 1 + (after * 7919 + 13) % 100;
    page.changes.reserve(static_cast<std::size_t>(size));
    for (std::int64_t k = after + 1; k <= after + size; ++k)
        page.changes.push_back(sourceChange(k));
    page.nextCursor = std::to_string(after + size);
    page.hasMore = true;
    return page;
}

// The last change of the product at or before the cursor.
inline std::optional<std::int64_t> lastChangeOf(std::int64_t product, std::int64_t cursor)
{
    const std::int64_t first = product + 1;
    if (cursor < first) return std::nullopt;
    return first + productCount * ((cursor - first) / productCount);
}

} // namespace valtora::test::download_crash
