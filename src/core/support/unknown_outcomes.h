#pragma once

// The money requests whose outcome is unknown while the terminal runs, by key (a transaction UUID
// or a lay-by). Once a request may have been carried out without an answer, nothing more is sent
// for its key: every later call fails at once with the very failure kept for it, until the outcome
// is read back and settled.

#include <exception>
#include <map>
#include <utility>

namespace valtora {

template <typename Key> class UnknownOutcomes {
public:
    // Keeps the failure being handled for `key`, in place of one kept before: call it in its catch.
    void keepCurrent(const Key& key) { kept_.insert_or_assign(key, std::current_exception()); }

    // Keeps `failure` for `key` and fails with it.
    template <typename Failure> [[noreturn]] void keepAndRaise(const Key& key, Failure failure)
    {
        kept_.insert_or_assign(key, std::make_exception_ptr(std::move(failure)));
        std::rethrow_exception(kept_.at(key));
    }

    bool contains(const Key& key) const { return kept_.contains(key); }

    // Fails with the failure kept for `key`, if there is one.
    void raiseIfKept(const Key& key) const
    {
        if (const auto kept = kept_.find(key); kept != kept_.end()) std::rethrow_exception(kept->second);
    }

    // The outcome is known now: calls for `key` go on again.
    void settle(const Key& key) { kept_.erase(key); }

private:
    std::map<Key, std::exception_ptr> kept_;
};

} // namespace valtora
