/*
 * Registers two device-session POST endpoints that hand their JSON body to a shared ErpSimShifts
 * object. Both go through answer(), which parses the body, calls the given function and turns its
 * result or its refusal into a response.
 */
#include "shift_state.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"

namespace valtora::erpsim {

namespace {

ErpSimResponse answer(const ErpSimRequest& request, const std::function<QJsonObject(const QJsonObject&)>& handle)
{
    const std::optional<QJsonObject> body = request.jsonObject();
    if (!body) return ErpSimResponse::error(400, QString(), QStringLiteral("The body is not a JSON object."));
    // Only ErpSimShiftRefusal becomes an error answer, with its own status and no code; other
    // exceptions pass through to the caller.
    try {
        return ErpSimResponse::json(200, handle(*body));
    } catch (const ErpSimShiftRefusal& refusal) {
        return ErpSimResponse::error(refusal.status(), QString(), refusal.message());
    }
}

} // namespace

void addShiftEndpoints(ErpSimulator& simulator, ErpSimShifts& shifts)
{
    // Both handlers capture `shifts` by reference, so it must outlive them.
    simulator.route(Method::Post, routes::shiftClose, Access::deviceSession, [&shifts](const ErpSimRequest& request) {
        return answer(request, [&shifts](const QJsonObject& body) { return shifts.close(body); });
    });
    simulator.route(Method::Post, routes::shiftCloseSlip, Access::deviceSession,
                    [&shifts](const ErpSimRequest& request) {
                        return answer(request, [&shifts](const QJsonObject& body) { return shifts.closeSlip(body); });
                    });
}

} // namespace valtora::erpsim
