/*
 * Checks definition files against an EXPRESS schema and prints the findings as text, JSON or SARIF
 * on standard output, with the summary on standard error. Parsing the command line only stores a
 * closure in `action`; the work starts when the caller runs it. runLint then loads the schema,
 * lints the files on several threads and gathers the results into one Linter in file order. The
 * findings of that Linter feed the chosen output, the counts and the exit status, so these three
 * agree with one another.
 */
#include "LintCommand.h"

#include "DefinitionCommands.h"
#include "OrderedParallel.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#ifndef IFCPSET_VERSION
// The fallback for a build that does not define the version; it is what the SARIF output names as
// the tool's version.
#define IFCPSET_VERSION "0"
#endif

namespace ifcpset {

namespace {

namespace lint = qel::ifc::def::lint;

// The initial values are what the command uses for options left out. With `jobs` at 0, jobsFor
// picks the number of threads.
struct LintOptions {
    std::string schema;
    std::vector<std::string> paths;
    std::string format = "text";
    std::string failOn = "error";
    bool json = false;
    bool quiet = false;
    unsigned jobs = 0;
};

// The message with the set and property it is about in front.
std::string findingMessage(const lint::Finding& finding) {
    std::string text;
    // Set "A" with property "B" gives "A.B: ", set "A" alone gives "A: ". A property without a set
    // is left out of the message.
    if (!finding.set.empty())
        text += finding.set + (finding.property.empty() ? "" : "." + finding.property) + ": ";
    return text + finding.message;
}

std::string findingText(const lint::Finding& finding) {
    std::string text = finding.file;
    if (finding.line)
        text += ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column);
    text += ": ";
    text += lint::severityName(finding.severity);
    return text + ": " + findingMessage(finding) + " [" + finding.code + "]";
}

Json findingJson(const lint::Finding& finding) {
    Json item = {{"file", finding.file},
                 {"line", finding.line},
                 {"column", finding.column},
                 {"severity", std::string(lint::severityName(finding.severity))},
                 {"code", finding.code},
                 {"set", finding.set},
                 {"property", finding.property},
                 {"subject", finding.subject},
                 {"message", finding.message},
                 {"value", finding.value},
                 {"suggestions", finding.suggestions}};
    // The other members are there even when empty or 0, so a reader can rely on them; "debug"
    // appears only when there is something in it.
    if (!finding.debug.empty())
        item["debug"] = finding.debug;
    return item;
}

// SARIF knows the levels error, warning and note, and the severity names are passed on as they
// are. A new severity needs a name that SARIF accepts, or a mapping here.
std::string sarifLevel(lint::Severity severity) {
    return std::string(lint::severityName(severity));
}

// A relative path stays a relative reference, so that code-scanning services resolve it against the
// checkout; an absolute one becomes a file URI.
std::string fileUri(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri;
    // Unsigned, because a byte above 127 in a signed char would be outside what isalnum accepts
    // and would make a negative index into `hex`.
    for (const unsigned char c : path) {
        const char ch = static_cast<char>(c == '\\' ? '/' : c);
        if (std::isalnum(c) || ch == '/' || ch == '-' || ch == '.' || ch == '_' || ch == '~')
            uri += ch;
        else {
            // A space is 0x20: the high half gives '2' and the low half '0', hence "%20". UTF-8
            // characters are escaped byte by byte.
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return !path.empty() && path.front() == '/' ? "file://" + uri : uri;
}

Json sarifJson(const lint::Linter& linter) {
    const auto& codes = lint::lintCodes();
    Json rules = Json::array();
    // Pushed in the order of `codes`, which the ruleIndex of the results below depends on.
    for (const auto& code : codes)
        rules.push_back({{"id", std::string(code.code)},
                         {"shortDescription", {{"text", std::string(code.summary)}}},
                         {"defaultConfiguration", {{"level", sarifLevel(code.severity)}}}});
    Json results = Json::array();
    for (const auto& finding : linter.findings()) {
        Json location = {{"physicalLocation", {{"artifactLocation", {{"uri", fileUri(finding.file)}}}}}};
        if (finding.line)
            location["physicalLocation"]["region"] = {{"startLine", finding.line},
                                                      {"startColumn", finding.column}};
        const auto* code = lint::lintCodeFind(finding.code);
        // The pointer difference is the position of the code in `codes` and so in `rules`; this
        // requires lintCodeFind to return a pointer into the array of lintCodes. The locations are
        // built with Json::array because a brace list of one element may be taken as that element
        // itself.
        Json result = {{"ruleId", finding.code},
                       {"ruleIndex", code ? code - codes.data() : 0},
                       {"level", sarifLevel(finding.severity)},
                       {"message", {{"text", findingMessage(finding)}}},
                       {"locations", Json::array({location})},
                       {"properties",
                        {{"set", finding.set},
                         {"property", finding.property},
                         {"subject", finding.subject},
                         {"value", finding.value},
                         {"suggestions", finding.suggestions}}}};
        results.push_back(std::move(result));
    }
    return {
        {"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
        {"version", "2.1.0"},
        {"runs",
         Json::array({{{"tool",
                        {{"driver",
                          {{"name", "ifcpset"}, {"version", IFCPSET_VERSION}, {"rules", std::move(rules)}}}}},
                       {"columnKind", "unicodeCodePoints"},
                       {"results", std::move(results)}}})}};
}

int runLint(const LintOptions& options) {
    const auto failOn = lint::severityFromName(options.failOn);
    AssertionLog log;
    // The folders are listed while the schema loads, unless a file is standard input, which the schema
    // must claim first.
    const bool piped =
        std::find(options.paths.begin(), options.paths.end(), standardInput) != options.paths.end();
    // If loading the schema throws, the destructor of this future waits for the listing to end, so
    // the thread does not outlive the `options.paths` it reads by reference.
    std::future<std::vector<std::filesystem::path>> listing;
    if (!piped)
        listing = std::async(std::launch::async, definitionFilesCollect, std::cref(options.paths));
    const auto* schema = pSchemaKeepToExit(pSchemaLoad(options.schema));
    log.vPhaseSet("definitions");
    const auto files = piped ? definitionFilesCollect(options.paths) : listing.get();
    if (files.empty())
        throw ToolError(exitUsage, "no definition file found under the paths given");
    lint::Linter linter(*schema);
    bool unreadable = false;
    // Files are linted on several threads and added in their order, so the output is that of one thread.
    std::vector<lint::FileLint> linted(files.size());
    // Declared after `linter`, `files` and `linted`, which the work uses by reference, so that its
    // threads are gone before those are destroyed.
    OrderedParallel parallel(files.size(), jobsFor(options.jobs, files.size()),
                             [&](std::size_t i) { linted[i] = linter.lintFile(files[i]); });
    parallel.vFinishEach([&](std::size_t i) {
        // Read before the next line moves the result away.
        unreadable = unreadable || !linted[i].readable;
        linter.vAdd(std::move(linted[i]));
    });

    const std::string format = options.json ? "json" : options.format;
    // Indexed by the number of the severity: 0 error, 1 warning, 2 note, as the summary below
    // reads them.
    std::size_t counts[3] = {0, 0, 0};
    for (const auto& finding : linter.findings())
        ++counts[static_cast<int>(finding.severity)];
    if (format == "json") {
        Json findings = Json::array();
        for (const auto& finding : linter.findings())
            findings.push_back(findingJson(finding));
        vPrintJson({{"schema", schema->schemaName},
                    {"files", linter.filesGet()},
                    {"findings", std::move(findings)}});
    } else if (format == "sarif") {
        vPrintJson(sarifJson(linter));
    } else {
        for (const auto& finding : linter.findings())
            std::cout << findingText(finding) << '\n';
    }
    // Puts the findings out before the summary when both streams go to the same terminal.
    std::cout.flush();
    log.vReport(std::cerr, options.quiet);
    if (!options.quiet)
        std::cerr << "ifcpset: " << linter.filesGet() << " file" << (linter.filesGet() == 1 ? "" : "s")
                  << " linted: " << counts[0] << " error" << (counts[0] == 1 ? "" : "s") << ", " << counts[1]
                  << " warning" << (counts[1] == 1 ? "" : "s") << ", " << counts[2] << " note"
                  << (counts[2] == 1 ? "" : "s") << '\n';
    // An unreadable file outranks findings: the status is exitUsage even if errors were found in
    // the other files.
    if (unreadable)
        return exitUsage;
    // A lower number is more severe. With --fail-on warning the limit is 1, so errors (0) and
    // warnings (1) fail and notes (2) do not. The option check has already limited the name to
    // known ones, so `failOn` has a value here.
    for (const auto& finding : linter.findings())
        if (static_cast<int>(finding.severity) <= static_cast<int>(*failOn))
            return exitFindings;
    return exitOk;
}

} // namespace

void lintCommandAdd(CLI::App& app, std::function<int()>& action) {
    // Shared, because CLI11 writes to these fields while parsing, after this function has
    // returned, and the stored action reads them later still.
    auto options = std::make_shared<LintOptions>();
    auto* command = app.add_subcommand(
        "lint", "every finding of definition files, as file:line:column: severity: message [code]");
    command->add_option("SCHEMA", options->schema, "EXPRESS schema file (.exp)")->required();
    command->add_option("PATH", options->paths, "definition files or folders (*.xml, recursively)")
        ->required();
    auto* json = command->add_flag("--json", options->json, "the same as --format json");
    command->add_option("--format", options->format, "text (default), json or sarif")
        ->check(CLI::IsMember({"text", "json", "sarif"}))
        ->excludes(json);
    command
        ->add_option("--fail-on", options->failOn, "exit 1 from this severity on: error (default) or warning")
        ->check(CLI::IsMember({"error", "warning", "note"}));
    command->add_option("-j,--jobs", options->jobs,
                        "threads that read the files (default: one per core, at most 8)");
    command->add_flag("-q,--quiet", options->quiet,
                      "no summary and no schema soft assertions on standard error");
    // `action` is held by reference and must outlive the parsing; the options are held by shared
    // pointer and live as long as the closure does.
    command->callback([options, &action] { action = [options] { return runLint(*options); }; });
}

} // namespace ifcpset
