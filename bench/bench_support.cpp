/*
 * Runs the registered benchmarks through a console reporter that also sums real times by function
 * name, then prints the requested ratios and the queued extra lines. The benchmarks must finish
 * first, because the means come from reported runs and lines may be queued while they run. A
 * separate helper builds the HTTP request for network baselines.
 */
#include "bench_support.h"

#include <QSslConfiguration>

#include <cstdio>
#include <map>

namespace valtora::bench {

namespace {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            // Aggregate rows such as a mean or median would count the same runs twice, and failed
            // runs have no usable time.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // The key leaves out arguments and suffixes, so variants of one function share a
                // slot. The adjusted time is per iteration in the benchmark's own unit, so both
                // sides of a ratio must be registered with the same Unit.
                auto& slot = times_[run.run_name.function_name];
                slot.first += run.GetAdjustedRealTime();
                slot.second += 1;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double meanRealTime(const std::string& name) const
    {
        const auto it = times_.find(name);
        return it == times_.end() || it->second.second == 0 ? 0.0 : it->second.first / it->second.second;
    }

private:
    std::map<std::string, std::pair<double, int>> times_;
};

std::vector<std::string>& reportedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

} // namespace

void reportLine(std::string line)
{
    reportedLines().push_back(std::move(line));
}

int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& ratio : ratios) {
        const double ours = reporter.meanRealTime(ratio.ours);
        const double baseline = reporter.meanRealTime(ratio.baseline);
        // A mean of 0 means that no successful run was recorded, for example when a filter left
        // the benchmark out; skipping also avoids dividing by zero.
        if (ours <= 0 || baseline <= 0) continue;
        std::printf("ratio %s / %s = %.3f (target %s)\n", ratio.ours.c_str(), ratio.baseline.c_str(), ours / baseline,
                    ratio.target.c_str());
    }
    for (const auto& line : reportedLines())
        std::printf("%s\n", line.c_str());
    benchmark::Shutdown();
    return 0;
}

QNetworkRequest bareErpRequest(QUrl baseUrl, const QString& path, const QSslCertificate& ca, const QString& accessToken)
{
    baseUrl.setPath(path);
    QNetworkRequest request(baseUrl);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Added to a copy of the default configuration, so the CA is trusted for this request and not
    // process-wide.
    ssl.addCaCertificate(ca);
    request.setSslConfiguration(ssl);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Tenant-Database-Name", "tenant_db");
    request.setRawHeader("X-Tenant-Database-Host", "db.internal");
    request.setRawHeader("X-Tenant-Database-Port", "5432");
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    return request;
}

} // namespace valtora::bench
