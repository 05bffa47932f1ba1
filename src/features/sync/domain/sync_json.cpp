/*
 * Parses JSON text into ordered documents, writes documents back as compact text and reads loosely
 * typed values out of them. Parsing runs through the library's SAX interface: the parser calls the
 * builder for each token, the builder keeps a stack of the containers still open, and a finished
 * value goes into the container on top or becomes the root. The readers after it answer unusable
 * input with a discarded value, no number or a shared null.
 */
#include "features/sync/domain/sync_json.h"

#include "core/api/erp_answer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;

// Builds the same document as the library's own parser. Members are gathered as they come and
// the object is made once it closes, so no member is searched for or copied on the way; a key
// that comes twice is handed to the object's own insertion, which keeps its first place and its
// last value, exactly as the library does.
class OrderedDocumentBuilder {
public:
    Json take() { return std::move(root_); }

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(Json(value)); }
    bool string(Json::string_t& value) { return add(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t)
    {
        open_.push_back(Open{true, {}, {}, {}});
        return true;
    }
    bool key(Json::string_t& key)
    {
        // The key waits here until its value is complete. A nested container gets its own entry on
        // the stack, so its keys do not disturb this one.
        open_.back().key = std::move(key);
        return true;
    }
    bool end_object()
    {
        // The members leave the entry before pop_back destroys it, and the pop comes before add so
        // that the object lands in its parent.
        auto members = std::move(open_.back().members);
        open_.pop_back();
        Json object(Json::value_t::object);
        auto& map = object.get_ref<Json::object_t&>();
        // With {"a":1,"b":2,"a":3} the lookup by key yields {"a":3,"b":2}. The other branch
        // appends without searching, which is right only because its keys are known to differ.
        if (hasRepeatedKey(members)) {
            for (auto& [key, value] : members)
                map[key] = std::move(value);
        } else {
            map.reserve(members.size());
            for (auto& [key, value] : members)
                map.emplace_back(std::move(key), std::move(value));
        }
        return add(std::move(object));
    }

    bool start_array(std::size_t)
    {
        open_.push_back(Open{false, {}, {}, {}});
        return true;
    }
    bool end_array()
    {
        Json array(std::move(open_.back().values));
        open_.pop_back();
        return add(std::move(array));
    }

    // Returning false ends the parse, and parseOrderedJson then gives a discarded value rather
    // than a partial document.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Open {
        bool object;
        std::vector<std::pair<Json::string_t, Json>> members;
        Json::array_t values;
        Json::string_t key;
    };

    static bool hasRepeatedKey(const std::vector<std::pair<Json::string_t, Json>>& members)
    {
        if (members.size() < 2) return false;
        std::vector<std::string_view> keys;
        keys.reserve(members.size());
        for (const auto& member : members)
            keys.emplace_back(member.first);
        std::sort(keys.begin(), keys.end());
        return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
    }

    bool add(Json value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
        } else if (auto& top = open_.back(); top.object) {
            top.members.emplace_back(std::move(top.key), std::move(value));
        } else {
            top.values.push_back(std::move(value));
        }
        return true;
    }

    std::vector<Open> open_;
    Json root_;
};

} // namespace

Json parseOrderedJson(std::string_view text)
{
    OrderedDocumentBuilder builder;
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) return Json(Json::value_t::discarded);
    return builder.take();
}

std::string compactJson(const nlohmann::ordered_json& value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string jsonText(const nlohmann::ordered_json& value)
{
    if (value.is_string()) return value.get<std::string>();
    return compactJson(value);
}

std::optional<std::int64_t> jsonNullableInt(const nlohmann::ordered_json& value)
{
    if (value.is_number_integer()) {
        // The parser stores non-negative integers as unsigned, and is_number_integer is true for
        // them too. One above INT64_MAX is none, since int64 cannot hold it.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bounds lie just inside the int64 range, which ends near 9.22e18, so the cast is
        // always defined. It cuts towards zero: 12.9 gives 12 and -12.9 gives -12.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (value.is_string()) {
        std::string_view text = value.get_ref<const std::string&>();
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        std::int64_t parsed = 0;
        // The whole trimmed text must be consumed: " 42 " gives 42, while "12.5" stops at the
        // point and is none, as is a number too large for int64.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return parsed;
    }
    return std::nullopt;
}

const nlohmann::ordered_json& jsonMember(const nlohmann::ordered_json& object, const char* key)
{
    // Static, so the reference returned for a missing member stays valid after the call.
    static const nlohmann::ordered_json null;
    const nlohmann::ordered_json* found = ErpAnswer::find(object, key, ErpAnswerReading::synchronisation());
    return found == nullptr ? null : *found;
}

} // namespace valtora
