#pragma once

// The sale draft as JSON text, version 1: one compact object, members in a fixed order, money,
// quantities and percentages as strings holding the exact decimal, identifiers as integers.

#include "features/sales/domain/local_sales_draft.h"
#include "features/sales/domain/local_sales_draft_store.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace valtora {

namespace draft_codec {

inline constexpr int version = 1;

nlohmann::ordered_json encodeDraft(const LocalSalesDraft& draft);

// The compact text of encodeDraft.
std::string encodeDraftText(const LocalSalesDraft& draft);

// Every member is checked; the first failure stops decoding and nothing partial is answered.
LocalSalesDraft decodeDraft(const nlohmann::ordered_json& document);

// Parses the text (which must hold one JSON object) and decodes it.
LocalSalesDraft decodeDraftText(const std::string& text);

} // namespace draft_codec

} // namespace valtora
