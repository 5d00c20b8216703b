#include "DefinitionCommands.h"

#include "OrderedParallel.h"
#include "PsetCommand.h"
#include "SafeOutput.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace ifcpset {

namespace fs = std::filesystem;
using namespace qel::ifc::def;

namespace {

/// A definition file the tool could not hand to the library: unreadable, not XML, or a foreign root.
struct FileProblem {
    std::string file;
    std::size_t line = 0;
    std::size_t column = 0;
    std::string message;
    bool io = false;
};

struct DuplicateSet {
    std::string file;
    std::string set;
    std::string keptFrom;
};

/// Everything read from the definition files of one run.
struct DefinitionLoad {
    SchemaPropertySetDefinitions collection;
    xml::XmlSetsErrors errors;
    std::size_t files = 0;
    std::size_t accepted = 0;
    std::size_t refused = 0;
    std::vector<DuplicateSet> duplicates;
    std::vector<FileProblem> problems;
    /// Per set name of the listing, the files whose records were added under it, in order, with
    /// their record counts: the collectors append, so this tells the file of each record.
    std::map<std::string, std::vector<std::pair<std::string, std::size_t>>> recordFiles;
    /// Upper-cased set name -> the file of the set kept.
    std::map<std::string, std::string> setFiles;

    std::size_t recordCount() const {
        std::size_t count = 0;
        for (const auto& setErrors : errors.setsErrors)
            count += setErrors.errors.size();
        return count;
    }
    bool ioFailed() const {
        return std::any_of(problems.begin(), problems.end(), [](const FileProblem& p) { return p.io; });
    }
};

bool hasXmlExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".xml";
}

// std::filesystem::path's order, element by element, for paths that differ only below one folder as
// its iterator gives them (single separators): the bytes in order with the separator below every
// other byte. Sorting with path's own comparison split both paths into elements at every step and took
// two thirds of listing IFC4's folder.
bool pathLess(const fs::path& a, const fs::path& b) {
    const std::string& x = a.native();
    const std::string& y = b.native();
    const auto [atX, atY] = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
    if (atY == y.end())
        return false;
    if (atX == x.end())
        return true;
    const auto rank = [](char c) { return c == '/' ? 0u : static_cast<unsigned char>(c) + 1u; };
    return rank(*atX) < rank(*atY);
}

} // namespace

// Named files are taken whatever their extension; folders give their *.xml files, each folder sorted
// so that runs are repeatable.
std::vector<fs::path> definitionFilesCollect(const std::vector<std::string>& paths) {
    std::vector<fs::path> files;
    for (const auto& text : paths) {
        const fs::path path(text);
        if (text == standardInput) {
            vStandardInputClaim("definition file");
            files.push_back(path);
            continue;
        }
        std::error_code ec;
        const auto status = fs::status(path, ec);
        if (ec || !fs::exists(status))
            throw ToolError(exitUsage, "definitions path '" + text + "' does not exist");
        if (!fs::is_directory(status)) {
            files.push_back(path);
            continue;
        }
        std::vector<fs::path> found;
        fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
        if (ec)
            throw ToolError(exitUsage, "definitions folder '" + text + "' cannot be read: " + ec.message());
        for (; it != end; it.increment(ec)) {
            if (ec)
                throw ToolError(exitUsage,
                                "definitions folder '" + text + "' cannot be read: " + ec.message());
            std::error_code entryError;
            if (it->is_regular_file(entryError) && hasXmlExtension(it->path()))
                found.push_back(it->path());
        }
        std::sort(found.begin(), found.end(), pathLess);
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

namespace {

std::unique_ptr<xml::SetDef> setRead(const qel::xml::const_Element& root, xml::XmlSetErrors& errors) {
    if (root.boNodeNameIs("PropertySetDef"))
        return std::make_unique<pset::PropertySetDef>(root, errors);
    if (root.boNodeNameIs("QtoSetDef"))
        return std::make_unique<qto::QuantitySetDef>(root, errors);
    return nullptr;
}

/// What one definition file gave before it meets the collection: a problem, or a set read (which may
/// be refused later) with the records and soft assertions of reading it.
struct FileRead {
    std::optional<FileProblem> problem;
    std::unique_ptr<xml::SetDef> set;
    xml::XmlSetErrors errors;
    std::vector<SoftAssertion> assertions;
    /// The check of the set against the schema, when a reading thread made it.
    std::optional<bool> accepted;
};

// Touches nothing but `read` and the read-only schema-free readers, so files can be read side by side.
void vFileRead(const fs::path& path, FileRead& read) {
    const std::string file = path.string();
    qel::xml::Document document;
    errno = 0;
    const auto parsed = path == standardInput
                            ? document.loadString(std::string(std::istreambuf_iterator<char>(std::cin),
                                                              std::istreambuf_iterator<char>()))
                            : document.loadFile(path);
    if (!parsed.readable) {
        const auto kind = parsed.readProblem;
        read.problem =
            FileProblem{file, 0, 0,
                        kind == qel::xml::ReadProblem::eNotAFile || kind == qel::xml::ReadProblem::eTooLarge
                            ? "not read: " + parsed.description
                            : std::string("cannot be read: ") + std::strerror(errno ? errno : EIO),
                        true};
        return;
    }
    if (!parsed) {
        read.problem =
            FileProblem{file, parsed.line, parsed.column, "not well-formed XML: " + parsed.description};
        return;
    }
    const auto root = document.documentElement();
    if (!root) {
        read.problem = FileProblem{file, 0, 0, "no root element"};
        return;
    }
    read.set = setRead(*root, read.errors);
    if (!read.set)
        read.problem = FileProblem{file, 0, 0,
                                   "root element '" + std::string(root->tagName()) +
                                       "' is neither PropertySetDef nor QtoSetDef"};
}

void vFileCollect(const schema::Schema& schema, const fs::path& path, FileRead&& read, DefinitionLoad& load) {
    ++load.files;
    if (read.problem) {
        load.problems.push_back(std::move(*read.problem));
        return;
    }
    const std::string file = path.string();
    xml::XmlSetErrors& errors = read.errors;
    const std::string name = read.set->name;
    const std::string upper = qel::toUpper(name);
    const bool present = load.collection.getXmlSetFromName(name) != nullptr;
    const bool added = read.accepted ? *read.accepted && load.collection.xmlSetAddChecked(std::move(read.set))
                                     : load.collection.xmlSetAdd(schema, std::move(read.set), errors);
    if (!added)
        ++load.refused;
    else if (present)
        load.duplicates.push_back({file, name, load.setFiles[upper]});
    else {
        ++load.accepted;
        load.setFiles[upper] = file;
    }
    if (errors.errors.empty())
        return;
    // The set check names the collector only when it ran; reading errors of a refused set need a
    // name too, else their lines could not be told apart.
    if (errors.setName.empty())
        errors.setName = name.empty() ? file : name;
    load.recordFiles[errors.setName].emplace_back(file, errors.errors.size());
    load.errors.vSetErrorsAdd(std::move(errors));
}

/// Reads the definition files under `paths` on other threads from construction on, so that reading
/// overlaps the schema load, checks each against the schema there once it is given, and collects them
/// in path order on this one: the collection, the listing and the soft assertions come out as a
/// single-threaded run gives them. Construct it after the AssertionLog, which must outlive it.
class DefinitionReading {
public:
    DefinitionReading(const std::vector<std::string>& paths, unsigned jobs) {
        // With standard input among the files they are listed here, so that they claim it before the
        // schema can; with one job nothing would run beside this thread anyway.
        const bool piped = std::find(paths.begin(), paths.end(), standardInput) != paths.end();
        if (piped || jobsFor(jobs, 2) == 1)
            vStart(paths, jobs);
        else
            // The folders are listed and the threads started off this thread, which goes on to the schema.
            starter_ = std::jthread([this, paths, jobs] {
                try {
                    vStart(paths, jobs);
                } catch (...) {
                    startFailure_ = std::current_exception();
                }
            });
    }

    /// Everything read, checked against `schema` and collected; ToolError for a path that is missing.
    DefinitionLoad collect(const schema::Schema& schema, AssertionLog& log) {
        if (starter_.joinable())
            starter_.join();
        if (startFailure_)
            std::rethrow_exception(startFailure_);
        if (pathError_)
            throw *pathError_;
        schema_ = &schema;
        DefinitionLoad load;
        work_->vFinishEach([&](std::size_t i) {
            log.vAppend(std::move(reads_[i].assertions));
            vFileCollect(schema, files_[i], std::move(reads_[i]), load);
            reads_[i] = FileRead();
        });
        return load;
    }

private:
    void vStart(const std::vector<std::string>& paths, unsigned jobs) {
        try {
            files_ = definitionFilesCollect(paths);
        } catch (const ToolError& e) {
            // Told after the schema is loaded, as a reading in one go would.
            pathError_ = e;
        }
        reads_.resize(files_.size());
        const unsigned threads = jobsFor(jobs, files_.size());
        if (threads == 1) {
            // Every step on the calling thread, with the soft assertions straight into the log.
            work_.emplace(files_.size(), 1, [this](std::size_t i) { vFileRead(files_[i], reads_[i]); });
            return;
        }
        work_.emplace(
            files_.size(), threads,
            [this](std::size_t i) {
                const AssertionDivert divert(reads_[i].assertions);
                vFileRead(files_[i], reads_[i]);
            },
            [this](std::size_t i) {
                FileRead& read = reads_[i];
                if (!read.set)
                    return;
                const AssertionDivert divert(read.assertions);
                read.accepted = read.set->checkForErrors(*schema_, read.errors);
            });
    }

    std::vector<fs::path> files_;
    std::vector<FileRead> reads_;
    std::optional<ToolError> pathError_;
    // Given by collect before the checks begin.
    const schema::Schema* schema_ = nullptr;
    std::exception_ptr startFailure_;
    // Then these two, so that their threads stop before what they work on goes; the starter first.
    std::optional<OrderedParallel> work_;
    std::jthread starter_;
};

std::string problemText(const FileProblem& problem) {
    std::string text = problem.file;
    if (problem.line)
        text += ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column);
    return text + ": " + problem.message;
}

Json problemsJson(const std::vector<FileProblem>& problems) {
    Json list = Json::array();
    for (const auto& problem : problems)
        list.push_back({{"file", problem.file},
                        {"line", problem.line},
                        {"column", problem.column},
                        {"message", problem.message}});
    return list;
}

Json errorsJson(const DefinitionLoad& load) {
    Json list = Json::array();
    for (const auto& setErrors : load.errors.setsErrors) {
        const auto files = load.recordFiles.find(setErrors.setName);
        std::size_t fileIndex = 0;
        std::size_t usedInFile = 0;
        for (const auto& error : setErrors.errors) {
            Json item = {
                {"set", setErrors.setName},
                {"severity", error.severity == xml::XmlSetError::FatalError ? "FatalError" : "Error"},
                {"subject", error.subject},
                {"message", error.message}};
            if (files != load.recordFiles.end() && fileIndex < files->second.size()) {
                item["file"] = files->second[fileIndex].first;
                if (++usedInFile == files->second[fileIndex].second) {
                    ++fileIndex;
                    usedInFile = 0;
                }
            }
            list.push_back(std::move(item));
        }
    }
    return list;
}

std::string counted(std::size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// A query command reads the definitions only to answer: what went wrong there is told in one line
// (check lists it), the soft assertions of the other phases in full.
void vQueryReport(const DefinitionLoad& load, const AssertionLog& log, bool quiet) {
    if (quiet)
        return;
    const auto records = load.recordCount();
    const auto assertions = log.toJson("definitions").size();
    if (records || assertions || !load.problems.empty())
        std::cerr << "ifcpset: definitions: " << counted(records, "error") << ", "
                  << counted(load.problems.size(), "file") << " not usable, "
                  << counted(assertions, "soft assertion") << "; 'ifcpset check' lists them\n";
    for (const auto& record : log.records())
        if (record.phase != "definitions")
            std::cerr << "ifcpset: soft assertion: " << record.message << " [" << record.function << "] ("
                      << record.file << ':' << record.line << ")\n";
}

/// Registers the collection as the standard definitions of the schema while it lives.
class Registration {
public:
    Registration(const SchemaPset& schema, SchemaPropertySetDefinitions&& collection)
        : context_{schema.schemaName, true} {
        auto& registry = SchemaContextAndPropertySetDefinitions::instance();
        registry.clear(context_);
        registry.addPropertySets(SchemaPropertySetDefinitionsContext(context_), std::move(collection));
    }
    ~Registration() { SchemaContextAndPropertySetDefinitions::instance().clear(context_); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    SchemaPropertySetDefinitionsContext context_;
};

std::string fileNameFor(const std::string& setName) {
    std::string name;
    for (const unsigned char c : setName)
        name += std::isalnum(c) || c == '_' || c == '-' || c == '.' ? static_cast<char>(c) : '_';
    if (name.empty() || name.front() == '.')
        name.insert(0, "set");
    return name;
}

void vElementCopy(const qel::xml::const_Element& from, qel::xml::Element& to) {
    if (const auto attributes = from.AttributesGet())
        for (std::size_t index = 0; index < attributes->LengthGet(); ++index)
            if (const auto attribute = qel::xml::const_Attr::toWrapper(attributes->ItemGet(index)))
                to.vAttributeSet(attribute->getNodeName(), attribute->getValue());
    for (const auto node : from.ChildNodesGet()) {
        if (const auto element = qel::xml::const_Element::toWrapper(node)) {
            auto child = to.ElementNodeAppend(element->tagName());
            vElementCopy(*element, child);
        } else if (node.isText()) {
            to.boTextNodeAppend(node.getNodeValue());
        }
    }
}

// A property set writes itself into the element it is given, a quantity set appends its own element
// under it; either way the file gets the set's element as its root. Empty, with `unfit` naming the
// field, when the set holds what XML cannot.
std::string setXml(const xml::SetDef& set, const xml::ExtraExportInfo& info, std::string& unfit) {
    qel::xml::Document document;
    auto root = document.rootCreate(set.getElementName());
    const auto written = set.exportDef(root, &info);
    unfit = xmlUnfitField(written);
    if (!unfit.empty())
        return {};
    if (written == root)
        return document.toString();
    qel::xml::Document own;
    auto ownRoot = own.rootCreate(written.tagName());
    vElementCopy(written, ownRoot);
    return own.toString();
}

} // namespace

int runCheck(const fs::path& schemaPath, const std::vector<std::string>& paths, const CheckOptions& check,
             const CommonOptions& options) {
    AssertionLog log;
    DefinitionReading reading(paths, options.jobs);
    const auto* schema = pSchemaKeepToExit(pSchemaLoad(schemaPath));
    log.vPhaseSet("definitions");
    const auto& load = keptToExit(reading.collect(*schema, log));
    vRequireDefinitionFiles(load.files, paths);
    const std::string listing = load.errors.getFormattedErrors();
    const std::size_t records = load.recordCount();

    std::string dumpFailure;
    if (!check.dumpPath.empty()) {
        // vDump reports nothing: see whether the file can be opened, and read it back afterwards.
        const bool opened = static_cast<bool>(std::ofstream(check.dumpPath, std::ios::app));
        if (opened)
            load.errors.vDump(check.dumpPath.c_str());
        std::ifstream back(check.dumpPath, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
        if (!opened || !back || written != listing)
            dumpFailure = "cannot write the error listing to '" + check.dumpPath + "'";
    }

    if (options.json) {
        Json duplicates = Json::array();
        for (const auto& duplicate : load.duplicates)
            duplicates.push_back(
                {{"file", duplicate.file}, {"set", duplicate.set}, {"keptFrom", duplicate.keptFrom}});
        vPrintJson({{"schema", schema->schemaName},
                    {"files", load.files},
                    {"accepted", load.accepted},
                    {"refused", load.refused},
                    {"duplicates", load.duplicates.size()},
                    {"errors", errorsJson(load)},
                    {"fileErrors", problemsJson(load.problems)},
                    {"duplicateSets", std::move(duplicates)},
                    {"softAssertions", log.toJson()}});
    } else {
        std::cout << listing;
        for (const auto& problem : load.problems)
            std::cout << problemText(problem) << '\n';
        for (const auto& duplicate : load.duplicates)
            std::cout << duplicate.file << ": set " << duplicate.set << " discarded, the one of "
                      << duplicate.keptFrom << " is kept\n";
        std::cout << counted(load.files, "file") << " read: " << counted(load.accepted, "set")
                  << " accepted, " << load.refused << " refused, " << load.duplicates.size()
                  << " discarded as duplicates; " << counted(records, "error");
        if (!load.problems.empty())
            std::cout << ", " << counted(load.problems.size(), "file") << " not usable";
        std::cout << "; " << counted(log.records().size(), "soft assertion") << '\n';
    }
    log.vReport(std::cerr, options.quiet);
    if (!dumpFailure.empty())
        throw ToolError(exitUsage, dumpFailure);
    if (load.ioFailed())
        return exitUsage;
    return records || !load.problems.empty() ? exitFindings : exitOk;
}

int runDefinitionQuery(const fs::path& schemaPath, const std::vector<std::string>& paths,
                       const CommonOptions& options, const SchemaCheck& check, const DefinitionQuery& query) {
    AssertionLog log;
    DefinitionReading reading(paths, options.jobs);
    const auto* schema = pSchemaKeepToExit(pSchemaLoad(schemaPath));
    if (check) {
        try {
            check(*schema);
        } catch (const ToolError&) {
            log.vReport(std::cerr, options.quiet);
            throw;
        }
    }
    log.vPhaseSet("definitions");
    auto load = reading.collect(*schema, log);
    keptToExit(std::make_unique<Registration>(*schema, std::move(load.collection)));
    log.vPhaseSet("query");
    const int status = query(*schema);
    vQueryReport(load, log, options.quiet);
    if (load.ioFailed())
        return exitUsage;
    return status;
}

int runProperty(const fs::path& schemaPath, const std::vector<std::string>& paths,
                const std::string& qualifiedName, const CommonOptions& options) {
    AssertionLog log;
    DefinitionReading reading(paths, options.jobs);
    const auto* schema = pSchemaKeepToExit(pSchemaLoad(schemaPath));
    log.vPhaseSet("definitions");
    auto load = reading.collect(*schema, log);
    keptToExit(std::make_unique<Registration>(*schema, std::move(load.collection)));
    log.vPhaseSet("query");
    const auto found = qel::ifc::findPropertyTypeName(qualifiedName, *schema);
    const std::string typeName = found.value_or("");
    const auto items = propertyItems(*schema, qualifiedName);
    if (options.json) {
        Json answer = {{"name", qualifiedName}, {"type", typeName.empty() ? Json() : Json(typeName)}};
        if (!items.empty())
            answer["items"] = items;
        vPrintJson(answer);
    } else {
        std::cout << typeName << '\n';
        if (!items.empty()) {
            std::cout << "items:";
            for (const auto& item : items)
                std::cout << ' ' << item;
            std::cout << '\n';
        }
    }
    if (typeName.empty())
        if (const std::string reason = propertyEmptyReason(*schema, qualifiedName); !reason.empty())
            std::cerr << "ifcpset: no type: " << reason << '\n';
    vQueryReport(load, log, options.quiet);
    if (load.ioFailed())
        return exitUsage;
    return typeName.empty() ? exitFindings : exitOk;
}

namespace {

/// One set on its way to a file, or the reason it goes nowhere.
struct Planned {
    std::string set;
    std::string source;
    fs::path path;
    std::string text;
    std::string reason;
    /// Left out when the definitions were read, not by the export.
    bool discarded = false;
};

// Control characters of a name shown as \xNN, so that a message cannot rewrite the terminal.
std::string printable(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            out.append("\\x").append(1, digits[c >> 4]).append(1, digits[c & 15u]);
        else
            out += static_cast<char>(c);
    return out;
}

std::string hashHex(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    const std::uint32_t hash = qel::nameHash(text);
    std::string out;
    for (int shift = 28; shift >= 0; shift -= 4)
        out += digits[(hash >> shift) & 15u];
    return out;
}

// Names too long for the file system keep their beginning and gain a short hash of the whole name, so
// that two long names with the same beginning still part.
std::string fileBaseFor(const std::string& setName, std::size_t maxName) {
    std::string base = fileNameFor(setName);
    const std::size_t room = maxName > 16 ? maxName - 4 : 12; // ".xml"
    if (base.size() <= room)
        return base;
    base.resize(room - 9);
    return base + "_" + hashHex(setName);
}

std::size_t maxNameLength(const fs::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

void vRefuseInputsInOut(const fs::path& outDir, const std::vector<std::string>& paths) {
    for (const auto& text : paths) {
        std::error_code ec;
        const fs::path path(text);
        if (fs::is_directory(path, ec) ? isInsideOrEqual(outDir, path) : isInsideOrEqual(path, outDir))
            throw ToolError(exitUsage, "output folder '" + outDir.string() +
                                           "' holds or lies in the input '" + text +
                                           "'; choose another --out");
    }
}

} // namespace

int runExport(const fs::path& schemaPath, const std::vector<std::string>& paths,
              const ExportOptions& exportOptions, const CommonOptions& options) {
    const fs::path outDir(exportOptions.outDir);
    // Before anything is read: an output among the inputs would overwrite what it is made from.
    vRefuseInputsInOut(outDir, paths);
    AssertionLog log;
    DefinitionReading reading(paths, options.jobs);
    const auto* schema = pSchemaKeepToExit(pSchemaLoad(schemaPath));
    log.vPhaseSet("definitions");
    const auto& load = keptToExit(reading.collect(*schema, log));
    vRequireDefinitionFiles(load.files, paths);

    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec || !fs::is_directory(outDir))
        throw ToolError(exitUsage, "output folder '" + outDir.string() + "' cannot be created" +
                                       (ec ? ": " + ec.message() : std::string()));

    xml::ExtraExportInfo info;
    info.schema = schema;
    info.boGenerateIfdguid = exportOptions.generateIds;
    log.vPhaseSet("export");

    // Every text is made and checked before the first file is written.
    std::vector<Planned> plans;
    std::set<std::string> taken;
    const std::size_t maxName = maxNameLength(outDir);
    for (const auto* set : load.collection.getXmlSets()) {
        Planned plan;
        plan.set = set->name;
        const auto file = load.setFiles.find(qel::toUpper(set->name));
        plan.source = file == load.setFiles.end() ? std::string() : file->second;
        std::string field;
        plan.text = setXml(*set, info, field);
        if (!field.empty()) {
            plan.reason = "holds what XML cannot: " + field;
            plans.push_back(std::move(plan));
            continue;
        }
        // File systems that ignore letter case would take two names that differ only in it for one.
        const std::string base = fileBaseFor(set->name, maxName);
        std::string fileName = base + ".xml";
        for (int suffix = 2; !taken.insert(qel::toUpper(fileName)).second; ++suffix)
            fileName = base + "_" + std::to_string(suffix) + ".xml";
        plan.path = outDir / fileName;
        plans.push_back(std::move(plan));
    }
    for (const auto& duplicate : load.duplicates)
        plans.push_back({duplicate.set,
                         duplicate.file,
                         {},
                         {},
                         "a set of that name in another letter case comes from " + duplicate.keptFrom,
                         true});

    Json written = Json::array();
    Json notWritten = Json::array();
    bool kept = false, failed = false, refused = false;
    for (const auto& plan : plans) {
        std::string reason = plan.reason;
        if (reason.empty()) {
            const auto result = writeFileSafely(plan.path, plan.text, exportOptions.force);
            if (result.outcome == WriteOutcome::eCreated || result.outcome == WriteOutcome::eReplaced) {
                written.push_back({{"set", plan.set},
                                   {"file", plan.path.string()},
                                   {"replaced", result.outcome == WriteOutcome::eReplaced}});
                if (!options.json)
                    std::cout << plan.path.string() << '\n';
                continue;
            }
            if (result.outcome == WriteOutcome::eExists) {
                kept = true;
                reason = "'" + plan.path.string() + "' exists and is kept (--force replaces it)";
            } else {
                failed = true;
                reason = "cannot write '" + plan.path.string() + "': " + result.reason;
            }
        } else {
            refused = refused || !plan.discarded;
        }
        Json item = {{"set", plan.set}, {"source", plan.source}, {"reason", reason}};
        if (!plan.path.empty())
            item["file"] = plan.path.string();
        notWritten.push_back(std::move(item));
        if (!options.quiet)
            std::cerr << "ifcpset: set " << printable(plan.set)
                      << (plan.source.empty() ? "" : " of " + plan.source) << " not written: " << reason
                      << '\n';
    }
    if (options.json)
        vPrintJson({{"written", written}, {"notWritten", notWritten}, {"softAssertions", log.toJson()}});
    vQueryReport(load, log, options.quiet);
    if (load.ioFailed() || kept || failed)
        return exitUsage;
    return written.empty() || refused ? exitFindings : exitOk;
}

// Built in place: the reading's threads point into it.
struct DefinitionsPrefetch::Reading {
    Reading(const std::vector<std::string>& paths, unsigned jobs) : reading(paths, jobs) {}
    DefinitionReading reading;
};

DefinitionsPrefetch::DefinitionsPrefetch(const std::vector<std::string>& paths, unsigned jobs)
    : reading_(std::make_unique<Reading>(paths, jobs)) {}

DefinitionsPrefetch::~DefinitionsPrefetch() = default;

SchemaPropertySetDefinitions DefinitionsPrefetch::collect(const schema::Schema& schema, AssertionLog& log,
                                                          std::string& summary) {
    auto load = reading_->reading.collect(schema, log);
    summary.clear();
    if (load.refused || load.recordCount() || !load.problems.empty())
        summary = counted(load.refused, "set") + " refused, " + counted(load.recordCount(), "error") + ", " +
                  counted(load.problems.size(), "file") + " not usable; 'ifcpset check' lists them";
    return std::move(load.collection);
}

} // namespace ifcpset
