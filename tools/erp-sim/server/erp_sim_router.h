#pragma once

#include "erp_sim_http.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace valtora::erpsim {

// Endpoints by method and path pattern. A pattern is a path whose segments are literal text or a
// named parameter in braces: "/api/native-apps/refresh", "/api/ibt/{id}/confirm".
class ErpSimRouter {
public:
    struct Route {
        Method method = Method::Unknown;
        QString pattern;
        QStringList segments;
        Access access = Access::deviceSession;
        Handler handler;
    };

    struct Match {
        const Route* route = nullptr;       // null when nothing matches
        QHash<QString, QString> parameters; // the pattern's "{name}" segments
        bool pathKnown = false;             // some endpoint has this path, perhaps with another method
    };

    // Throws std::invalid_argument for a pattern that does not start with "/", has an empty or
    // malformed segment, or repeats an endpoint already added.
    void add(Method method, const QString& pattern, Access access, Handler handler);
    // A literal segment wins over a parameter, so "/api/items/new" can sit beside "/api/items/{id}".
    Match match(Method method, const QString& path) const;

private:
    std::vector<std::unique_ptr<Route>> routes_;
};

} // namespace valtora::erpsim
