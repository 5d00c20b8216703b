/*
 * Checks IDS files in two ways, against the IDS XML schema and against the IFC releases they name,
 * and prints the findings as text, JSON or SARIF. Parsing the command line only stores an action;
 * running it settles the data folder, then takes the files one by one and gathers a result for
 * each. Structure findings and audit findings end up in one list per file, while two flags
 * remember which kind occurred. These flags decide the status word and the exit code, so the
 * output format has no influence on either. Output starts only after the last file.
 */
#include "IdsCommand.h"

#include "ToolSupport.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ifcpset {

namespace fs = std::filesystem;
namespace ids = qel::ifc::ids;

namespace {

// CLI11 writes straight into these fields, so a default stays when its option is not given. An
// empty data or xsd makes runIdsAudit look for the path elsewhere.
struct IdsOptions {
    std::vector<std::string> files;
    std::string data;
    std::string xsd;
    std::string format = "text";
    bool json = false;
};

// One finding of a file as the tool reports it: the audit's, and the structure check's in the same
// form.
using Reported = ids::Finding;

// The flags are kept apart from findings because a note is listed without setting either. A file
// with a single note therefore has one finding and the status "ok".
struct FileResult {
    std::string file;
    bool structure = false;
    bool content = false;
    std::vector<Reported> findings;

    std::string status() const {
        if (structure && content)
            return "structure+content";
        if (structure)
            return "structure";
        if (content)
            return "content";
        return "ok";
    }
};

// Reads in binary, so that the text keeps the file's own line ends. The size is tested before
// anything is loaded; when it cannot be determined, the limit is passed over and opening the file
// decides.
std::string readWhole(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec && size > qel::xml::Document::kMaxFileBytes)
        throw ToolError(exitUsage, path.string() + ": larger than the " +
                                       std::to_string(qel::xml::Document::kMaxFileBytes >> 20) +
                                       " MiB an IDS file may have");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Copying through rdbuf leaves the state of the input stream alone, so this catches a file
    // that did not open. An empty file sets the fail bit of the output stream only and gives an
    // empty string.
    if (!in && !in.eof())
        throw ToolError(exitUsage, path.string() + ": cannot be read");
    return text.str();
}

// The tail put directly behind a message in text and SARIF output, hence the leading semicolon.
// The code picks the wording: suggestions A and B give "; allowed: A, B" for IDS041, but "; did
// you mean A, B?" for a code not named here.
std::string suggestionText(const Reported& f) {
    if (f.suggestions.empty())
        return {};
    std::string out;
    for (std::size_t i = 0; i < f.suggestions.size() && i < 12; ++i)
        out += (i ? ", " : "") + f.suggestions[i];
    // With 13 suggestions, twelve are written and the dots stand for the last one.
    if (f.suggestions.size() > 12)
        out += ", ...";
    if (f.code == "IDS015")
        return "; the specification applies to " + out;
    if (f.code == "IDS031")
        return "; the set applies to " + out;
    if (f.code == "IDS041")
        return "; allowed: " + out;
    if (f.code == "IDS013" || f.code == "IDS036" || f.code == "IDS037")
        return "; valid: " + out;
    return "; did you mean " + out + "?";
}

// Unlike the other two formats, this keeps the message and the suggestions apart, gives the full
// list of suggestions and writes line and column even when they are 0.
Json findingJson(const Reported& f) {
    return {{"code", f.code},       {"severity", std::string(ids::severityName(f.severity))},
            {"message", f.message}, {"specification", f.specification},
            {"facet", f.facet},     {"release", f.release},
            {"value", f.value},     {"suggestions", f.suggestions},
            {"line", f.where.line}, {"column", f.where.column}};
}

std::string ruleText(const std::string& code) {
    static const std::map<std::string, std::string> rules = {
        {"IDS000", "The document conforms to the IDS 1.0 XML schema"},
        {"IDS001", "Each release of ifcVersion has a schema to audit against"},
        {"IDS002", "A prohibited specification has no requirements"},
        {"IDS003", "minOccurs is not greater than maxOccurs"},
        {"IDS010", "Entity names are written in upper case"},
        {"IDS011", "Entity names are entities of the release"},
        {"IDS012", "Entity patterns match at least one entity"},
        {"IDS013", "Predefined types are items of the entity's enumeration"},
        {"IDS014", "Predefined types are asked only of entities that have one"},
        {"IDS015", "A required entity can be the class of an applicable entity"},
        {"IDS020", "Attribute names are attributes of the applicable entities"},
        {"IDS021", "Inverse attributes are not asked for"},
        {"IDS022", "Derived attributes are not asked for"},
        {"IDS023", "Attribute values fit the attribute's type"},
        {"IDS024", "Values are asked only of simple values, enumerations and defined types"},
        {"IDS025", "Patterns apply to strings only"},
        {"IDS026", "Bounds apply to numbers, lengths to strings"},
        {"IDS030", "Sets with the reserved prefixes are standard sets of the release"},
        {"IDS031", "A standard set applies to the applicable entities"},
        {"IDS032", "Properties of a standard set are defined by it"},
        {"IDS033", "The data type is the one the standard set defines"},
        {"IDS034", "Data types are defined types of the release"},
        {"IDS035", "Property values fit the data type"},
        {"IDS036", "Values of an enumerated property are items of its enumeration"},
        {"IDS037", "Values of an enumeration data type are items of it (a note)"},
        {"IDS040", "partOf relations are entities of the release"},
        {"IDS041", "The whole of a partOf relation is of a type the relation allows"},
    };
    const auto it = rules.find(code);
    // A code without an entry stands for its own description, so a new audit code still gives a
    // usable SARIF rule.
    return it == rules.end() ? code : it->second;
}

// Works in two passes, since a result refers to its rule by position: first the distinct codes are
// gathered and sorted, then the results are written.
Json sarif(const std::vector<FileResult>& results) {
    std::vector<std::string> codes;
    for (const auto& r : results)
        for (const auto& f : r.findings)
            if (std::find(codes.begin(), codes.end(), f.code) == codes.end())
                codes.push_back(f.code);
    std::sort(codes.begin(), codes.end());
    Json rules = Json::array();
    // Rules must keep the order of codes, because ruleIndex below is a position in codes. Findings
    // IDS020, IDS011, IDS020 give the rules IDS011, IDS020 and the indexes 1, 0, 1.
    for (const auto& code : codes)
        rules.push_back({{"id", code}, {"shortDescription", {{"text", ruleText(code)}}}});
    Json list = Json::array();
    for (const auto& r : results)
        for (const auto& f : r.findings) {
            Json physical = {{"artifactLocation", {{"uri", r.file}}}};
            // SARIF counts lines and columns from 1, so a 0 means that no position is known and is
            // left out. A column is written only together with a line.
            if (f.where.line > 0) {
                physical["region"] = {{"startLine", f.where.line}};
                if (f.where.column > 0)
                    physical["region"]["startColumn"] = f.where.column;
            }
            const auto index = std::find(codes.begin(), codes.end(), f.code) - codes.begin();
            // The severity name goes into level unchanged, so it has to be a word SARIF has for
            // it: none, note, warning or error.
            list.push_back({{"ruleId", f.code},
                            {"ruleIndex", index},
                            {"level", std::string(ids::severityName(f.severity))},
                            {"message", {{"text", f.message + suggestionText(f)}}},
                            {"locations", Json::array({{{"physicalLocation", physical}}})}});
        }
    return {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
            {"version", "2.1.0"},
            {"runs", Json::array({{{"tool",
                                    {{"driver",
                                      {{"name", "ifcpset"},
                                       {"informationUri", "https://standards.buildingsmart.org/IDS"},
                                       {"rules", rules}}}}},
                                   {"results", list}}})}};
}

// A ToolError for any file ends the whole run before something is printed, so a reader of the JSON
// or SARIF output never gets half a document.
int runIdsAudit(const IdsOptions& options) {
    std::string data = options.data;
    if (data.empty())
        if (const char* env = std::getenv("IFCPSET_DATA"))
            data = env;
    // Also reached when the variable is set but empty. The folder is needed even if --xsd is
    // given, as the release catalog is built on it.
    if (data.empty())
        throw ToolError(
            exitUsage,
            "no data folder: give --data DIR or set IFCPSET_DATA (a folder with express/ and psd/)");
    if (!fs::is_directory(data))
        throw ToolError(exitUsage, data + ": is not a folder");
    const fs::path xsd = options.xsd.empty() ? fs::path(data) / "ids" / "ids.xsd" : fs::path(options.xsd);
    vRequireReadableFile(xsd, "IDS schema");
    // Validator and catalog are created once, outside the loop, and serve all files.
    const ids::SchemaValidator validator(xsd);
    ids::ReleaseCatalog catalog(data);
    const auto lookup = catalog.lookup();

    std::vector<FileResult> results;
    for (const auto& file : options.files) {
        vRequireReadableFile(file, "IDS file");
        FileResult result;
        result.file = file;
        const std::string text = readWhole(file);
        // Brings a schema or reader problem into the form of an audit finding and marks the file.
        // It holds result by reference, so it must not be called after result has been moved into
        // results.
        auto structure = [&](const std::string& message, const ids::Location& where) {
            Reported r;
            r.code = "IDS000";
            r.message = message;
            r.where = where;
            result.findings.push_back(std::move(r));
            result.structure = true;
        };
        std::vector<ids::ReadProblem> problems;
        const auto document = ids::readString(text, problems);
        // Text that is no XML is told once, in the words of the reader that names UTF-16 as such.
        if (!document.wellFormed) {
            for (const auto& p : problems)
                structure(p.message, p.where);
        } else {
            for (const auto& s : validator.validate(text))
                structure(s.message, s.where);
            // The flag is still false here only if the validator found nothing. The reader's
            // problems then fill the gap; otherwise they could tell the same mistake a second
            // time.
            if (!result.structure)
                for (const auto& p : problems)
                    structure(p.message, p.where);
        }
        // The audit runs on whatever the reader produced, even after structure findings, which is
        // how a file gets the status "structure+content".
        for (auto& f : ids::audit(document, lookup)) {
            // Notes are listed but do not count: they change neither the status nor the exit code.
            if (f.severity != ids::Severity::note)
                result.content = true;
            result.findings.push_back(std::move(f));
        }
        results.push_back(std::move(result));
    }

    bool any = false;
    for (const auto& r : results)
        any = any || r.structure || r.content;

    // The flag wins over the option: --json with --format sarif prints JSON.
    const std::string format = options.json ? "json" : options.format;
    if (format == "json") {
        Json files = Json::array();
        for (const auto& r : results) {
            Json findings = Json::array();
            for (const auto& f : r.findings)
                findings.push_back(findingJson(f));
            files.push_back({{"file", r.file}, {"status", r.status()}, {"findings", findings}});
        }
        vPrintJson({{"files", files}});
    } else if (format == "sarif") {
        vPrintJson(sarif(results));
    } else {
        std::size_t clean = 0;
        for (const auto& r : results) {
            // Clean means without structure or content findings, so the notes of a clean file are
            // still printed below. Of three files, one of them with an error and one with a note,
            // the last line counts 2 clean and 1 with findings.
            if (r.status() == "ok")
                ++clean;
            for (const auto& f : r.findings) {
                std::cout << r.file << ':' << f.where.line << ':' << f.where.column << ": "
                          << ids::severityName(f.severity) << ": ";
                if (!f.release.empty())
                    std::cout << '[' << f.release << "] ";
                std::cout << f.message << suggestionText(f);
                if (!f.specification.empty())
                    std::cout << " (specification \"" << f.specification << "\")";
                std::cout << " [" << f.code << "]\n";
            }
        }
        std::cout << results.size() << (results.size() == 1 ? " file" : " files") << " audited: " << clean
                  << " clean, " << results.size() - clean << " with findings\n";
    }
    return any ? exitFindings : exitOk;
}

} // namespace

// The caller's action must live until parsing is over, since the callback holds it by reference.
void idsCommandAdd(CLI::App& app, std::function<int()>& action) {
    auto options = std::make_shared<IdsOptions>();
    auto* idsCommand = app.add_subcommand("ids", "Information Delivery Specification (IDS 1.0) files");
    // Makes "ids" without a subcommand a parse error instead of a run that does nothing.
    idsCommand->require_subcommand(1);
    auto* auditCommand = idsCommand->add_subcommand(
        "audit",
        "check IDS files against the IDS schema and against the schemas and standard sets of their releases");
    auditCommand->add_option("FILE", options->files, "IDS files")->required();
    auditCommand->add_option(
        "--data", options->data,
        "folder laid out as express/NAME.exp, psd/NAME/, ids/ids.xsd (default: $IFCPSET_DATA)");
    auditCommand->add_option("--xsd", options->xsd, "the IDS XML schema (default: DATA/ids/ids.xsd)");
    auditCommand->add_option("--format", options->format, "text, json or sarif")
        ->check(CLI::IsMember({"text", "json", "sarif"}));
    auditCommand->add_flag("--json", options->json, "the same as --format json");
    // Both lambdas copy the shared pointer, which keeps the options alive after this function
    // returns: CLI11 fills them while parsing, and the action reads them later.
    auditCommand->callback([&action, options] { action = [options] { return runIdsAudit(*options); }; });
}

} // namespace ifcpset
