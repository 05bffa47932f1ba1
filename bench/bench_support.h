#pragma once

// Runs the registered benchmarks and, for each pair of (ours, baseline) names, prints the ratio of
// their mean real times next to its target, so one run reports both numbers and their relation.

#include <benchmark/benchmark.h>

#include <QNetworkRequest>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

namespace valtora::bench {

struct Ratio {
    std::string ours;
    std::string baseline;
    std::string target; // e.g. "<= 1.2"
};

int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

// A line printed after the ratios, for measures that are not a mean time against a baseline (a
// longest stall, a percentile against the same percentile of a quiet run).
void reportLine(std::string line);

// The request the bare QNetworkAccessManager baselines send to erp-sim at `path`: JSON, the bench
// tenant's database headers and the bearer token, as the ERP client sends them, trusting erp-sim's
// throw-away CA.
QNetworkRequest bareErpRequest(QUrl baseUrl, const QString& path, const QSslCertificate& ca,
                               const QString& accessToken);

} // namespace valtora::bench
