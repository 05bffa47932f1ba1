#pragma once

#include "erp_sim_http.h"

#include <QMutex>
#include <QString>

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace valtora::erpsim {

// One scripted misbehaviour, used up by the one request it hits.
struct ErpSimFault {
    enum class Kind {
        respond,            // answer `response` instead; neither guard nor handler runs
        delay,              // wait `delay`, then handle the request as usual (a slow server: the work is
                            // done even if the client gave up meanwhile; the answer then goes nowhere)
        closeWithoutAnswer, // abort the connection at once; nothing runs
        commitThenDrop,     // handle the request as usual (guard and handler run, the work is done),
                            // then abort the connection instead of answering
        duplicateSuccess,   // the guard of a device-session endpoint runs, the handler does not; answer
                            // `response`, a duplicate-success body
        commitThenRespond,  // handle the request as usual (the work is done), then answer `response` instead
                            // (a server error after the commit)
        delayThenRespond,   // wait `delay`, then answer `response`; neither guard nor handler runs (a slow
                            // server that did nothing)
    };

    Kind kind = Kind::respond;
    ErpSimResponse response;
    std::chrono::milliseconds delay{0};

    static ErpSimFault respond(ErpSimResponse response);
    // An error body without a code ({"success":false,"message":...}): the client classifies it by status.
    static ErpSimFault respond(int status);
    static ErpSimFault delayBy(std::chrono::milliseconds delay);
    static ErpSimFault closeWithoutAnswer();
    static ErpSimFault commitThenDrop();
    static ErpSimFault duplicateSuccess(const QJsonObject& extra = {}, int status = 409);
    // The work is done, the answer is an error body of that status.
    static ErpSimFault commitThenRespond(int status);
    // Nothing is done; after `delay` the answer is an error body of that status.
    static ErpSimFault delayThenRespond(std::chrono::milliseconds delay, int status);
};

// The faults a test has queued, per endpoint, first in first out. Safe to use from any thread.
class ErpSimFaultScript {
public:
    // Queues a one-shot fault for the next request to (method, path). `path` is a concrete request
    // path ("/api/items/7") or the pattern an endpoint was registered with ("/api/items/{id}");
    // a request takes from its concrete path's queue first. Unknown paths work too (the 404
    // answer can be replaced).
    void push(Method method, const QString& path, ErpSimFault fault);
    // Takes the fault for a request, if one is queued.
    std::optional<ErpSimFault> take(Method method, const QString& path, const QString& routePattern);
    int pending() const;
    void clear();

private:
    using Key = std::pair<Method, QString>;

    mutable QMutex mutex_;
    std::map<Key, std::deque<ErpSimFault>> queues_;
};

} // namespace valtora::erpsim
