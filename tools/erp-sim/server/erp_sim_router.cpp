/*
 * Registers endpoint patterns and finds the one that best fits a request path. add() checks a
 * pattern and stores it split into segments; match() splits the request path the same way and
 * scores the routes with fit(). Routes are held through unique_ptr, so the Route pointer in a
 * Match stays valid when later add() calls grow the vector.
 */
#include "erp_sim_router.h"

#include <QUrl>

#include <stdexcept>

namespace valtora::erpsim {

namespace {

bool isParameter(const QString& segment)
{
    // Requires more than two characters, so "{}" without a name is no parameter and add() rejects
    // it.
    return segment.size() > 2 && segment.startsWith(u'{') && segment.endsWith(u'}');
}

QStringList splitPath(const QString& path)
{
    // mid(1) drops the leading '/', which would otherwise yield an empty first segment:
    // "/api/items/7" gives api, items, 7. A trailing slash gives an empty last segment, which
    // add() refuses.
    return path.mid(1).split(u'/');
}

// How well `segments` fit `path`: -1 when they do not, else the number of literal segments.
int fit(const QStringList& segments, const QStringList& path, QHash<QString, QString>* parameters)
{
    if (segments.size() != path.size()) return -1;
    int literals = 0;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (isParameter(segments[i])) {
            if (path[i].isEmpty()) return -1;
            // Decoding comes after the split, so an escaped slash stays inside its parameter: the
            // segment "a%2Fb" yields the value "a/b".
            if (parameters != nullptr) parameters->insert(segments[i].mid(1, segments[i].size() - 2),
                                                      QUrl::fromPercentEncoding(path[i].toUtf8()));
        } else if (segments[i] == path[i]) {
            ++literals;
        } else {
            return -1;
        }
    }
    return literals;
}

} // namespace

void ErpSimRouter::add(Method method, const QString& pattern, Access access, Handler handler)
{
    if (!pattern.startsWith(u'/')) throw std::invalid_argument("An endpoint pattern starts with '/'.");
    const QStringList segments = splitPath(pattern);
    for (const QString& segment : segments) {
        const bool braces = segment.contains(u'{') || segment.contains(u'}');
        if (segment.isEmpty() || (braces && !isParameter(segment)))
            throw std::invalid_argument("An endpoint pattern has an empty or malformed segment.");
    }
    for (const auto& route : routes_) {
        if (route->method == method && route->pattern == pattern)
            throw std::invalid_argument("The endpoint is already registered.");
    }
    routes_.push_back(std::make_unique<Route>(Route{method, pattern, segments, access, std::move(handler)}));
}

ErpSimRouter::Match ErpSimRouter::match(Method method, const QString& path) const
{
    Match best;
    if (!path.startsWith(u'/')) return best;
    const QStringList requested = splitPath(path);
    int bestFit = -1;
    for (const auto& route : routes_) {
        QHash<QString, QString> parameters;
        const int score = fit(route->segments, requested, &parameters);
        if (score < 0) continue;
        // Set before the method check, so a path registered only under another method gives
        // pathKnown with a null route.
        best.pathKnown = true;
        // On a tie the route added first stays. For "/api/items/new" the literal pattern scores 3
        // and "/api/items/{id}" scores 2, so the literal one wins in either order of registration.
        if (route->method != method || score <= bestFit) continue;
        bestFit = score;
        best.route = route.get();
        best.parameters = std::move(parameters);
    }
    return best;
}

} // namespace valtora::erpsim
