#pragma once

// The hooks of the shared ERP client over the device session, its service and the config row, as
// the start-up gate hands them to createApiClient.

#include "core/api/erp_http_client.h"
#include "core/api/native_app_auth_service.h"
#include "core/api/native_app_session.h"
#include "core/config/config_repository.h"

namespace valtora {

// The session's token; none once the session object is gone.
AccessTokenGetter sessionAccessTokenGetter(NativeAppSession& session);
// The session's invalidate; nothing once the session object is gone.
SessionInvalidator sessionInvalidator(NativeAppSession& session);
// refreshAccessToken turned into a result: refreshed when it succeeds, invalidSession when the ERP
// refuses the session (or there is no config row), unavailable for any other failure.
AccessTokenRefresher sessionRefresher(NativeAppAuthService& service);
// The tenant profile of the config row, read afresh at every call; none without a row.
TenantProfileSource configTenantSource(ConfigRepository& repository);

} // namespace valtora
