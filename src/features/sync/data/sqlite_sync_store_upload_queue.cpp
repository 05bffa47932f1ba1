// The store's claim ahead behind the upload queue's port: the claim travels as the port's opaque
// handle and comes back to the store that made it.

#include "features/sync/data/sqlite_sync_store.h"

#include "features/sync/domain/sync_errors.h"

#include <utility>

namespace valtora {

namespace {

struct StoreClaimedAhead final : SyncUploadQueue::ClaimedAhead {
    explicit StoreClaimedAhead(SqliteSyncStore::AdvanceClaim made) : claim(std::move(made)) {}
    SqliteSyncStore::AdvanceClaim claim;
};

const SqliteSyncStore::AdvanceClaim& storeClaim(const SyncUploadQueue::ClaimedAhead& handle)
{
    const auto* own = dynamic_cast<const StoreClaimedAhead*>(&handle);
    if (!own) throw SyncStateError("The batch was claimed ahead by another upload queue.");
    return own->claim;
}

} // namespace

std::unique_ptr<SyncUploadQueue::ClaimedAhead> SqliteSyncStore::claimBatchAhead(const std::vector<SyncQueueItem>& items)
{
    auto claim = claimAhead(items);
    if (!claim) return nullptr;
    return std::make_unique<StoreClaimedAhead>(std::move(*claim));
}

bool SqliteSyncStore::isClaimedAheadUntouched(const ClaimedAhead& claim)
{
    return isUntouched(storeClaim(claim));
}

void SqliteSyncStore::releaseClaimedAhead(const ClaimedAhead& claim)
{
    releaseAdvanceClaim(storeClaim(claim));
}

} // namespace valtora
