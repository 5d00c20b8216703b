// A definition file linted against the IFC4 schema. Beyond not crashing, lint keeps what it promises
// its readers: every finding lies inside the text (line and column in characters, as an editor shows
// them), carries a code of the table with that code's severity (or a note behind a release mismatch),
// the findings come in the order of their places, and linting the same text again, or the same bytes
// as a file, gives the same findings. Added twice to a linter, the file's accepted set and identifiers
// are reported as seen before.
#include "FuzzSupport.h"

#include "Format/Ifc/Def/Lint/IfcLinter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

namespace lint = qel::ifc::def::lint;

const lint::Linter& linter() {
    static const lint::Linter instance(ifcfuzz::corpusSchema("IFC4"));
    return instance;
}

auto fields(const lint::Finding& f) {
    return std::tie(f.file, f.line, f.column, f.severity, f.code, f.set, f.property, f.subject, f.message,
                    f.value, f.suggestions, f.debug);
}

// The input written to a file of this process, for lintFile: the file is parsed where its bytes lie,
// the text from a copy, and both must give the same findings.
const std::filesystem::path& writtenInput(std::string_view text) {
    struct Scratch {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("ifc-fuzz-lint-" + std::to_string(::getpid()) + ".xml");
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    static const Scratch scratch;
    std::ofstream out(scratch.path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    ifcfuzz::require(static_cast<bool>(out), "the input cannot be written to a scratch file");
    return scratch.path;
}

bool sameFindings(const lint::FileLint& a, const lint::FileLint& b, bool sameFile) {
    if (a.findings.size() != b.findings.size() || a.setName != b.setName || a.setAccepted != b.setAccepted ||
        a.setLine != b.setLine || a.setColumn != b.setColumn || a.identifiers.size() != b.identifiers.size())
        return false;
    for (std::size_t i = 0; i < a.findings.size(); ++i) {
        lint::Finding other = b.findings[i];
        if (!sameFile)
            other.file = a.findings[i].file;
        if (fields(a.findings[i]) != fields(other))
            return false;
    }
    for (std::size_t i = 0; i < a.identifiers.size(); ++i)
        if (a.identifiers[i].guid != b.identifiers[i].guid ||
            a.identifiers[i].line != b.identifiers[i].line ||
            a.identifiers[i].column != b.identifiers[i].column)
            return false;
    return true;
}

std::size_t countOf(const std::vector<lint::Finding>& findings, std::string_view code) {
    std::size_t count = 0;
    for (const auto& finding : findings)
        count += finding.code == code;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int started = ifcfuzz::startWithSchema("IFC4");
    linter();
    return started;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = ifcfuzz::asText(data, size);
    const lint::FileLint first = linter().lintText("fuzz.xml", text);
    ifcfuzz::require(first.readable, "a text is always readable");
    ifcfuzz::require(!first.findings.empty() || !first.setName.empty(),
                     "a file without a set has no finding");

    const auto lengths = ifcfuzz::lineLengths(text);
    const lint::Finding* previous = nullptr;
    for (const auto& finding : first.findings) {
        ifcfuzz::requireInside(lengths, finding.line, finding.column, "a finding outside the text",
                               finding.code);
        const lint::LintCode* code = lint::lintCodeFind(finding.code);
        if (!code)
            std::fprintf(stderr, "code '%s'\n", finding.code.c_str());
        ifcfuzz::require(code != nullptr, "a finding code not in the table");
        ifcfuzz::require(finding.severity == code->severity || (finding.severity == lint::Severity::Note &&
                                                                countOf(first.findings, "version-mismatch")),
                         "a finding with another severity than its code's");
        ifcfuzz::require(finding.file == "fuzz.xml", "a finding under another file name");
        ifcfuzz::require(finding.set == first.setName, "a finding names another set than the file's");
        ifcfuzz::require(!finding.message.empty(), "a finding without message");
        ifcfuzz::require(finding.code != "soft-assertion" || !finding.debug.empty(),
                         "a soft-assertion finding without its source");
        // The release mismatch comes first, the others in the order of their places.
        if (previous && previous->code != "version-mismatch")
            ifcfuzz::require(finding.code != "version-mismatch" &&
                                 std::tie(previous->line, previous->column) <=
                                     std::tie(finding.line, finding.column),
                             "findings out of order");
        previous = &finding;
    }
    ifcfuzz::require(countOf(first.findings, "version-mismatch") <= 1, "more than one release mismatch");
    if (!first.setName.empty() || first.setAccepted)
        ifcfuzz::requireInside(lengths, first.setLine, first.setColumn, "the set outside the text");
    for (const auto& identifier : first.identifiers) {
        ifcfuzz::requireInside(lengths, identifier.line, identifier.column, "an identifier outside the text");
        ifcfuzz::require(!identifier.guid.isNil(), "a nil identifier kept");
    }

    const lint::FileLint second = linter().lintText("fuzz.xml", text);
    ifcfuzz::require(sameFindings(first, second, true), "linting the same text twice gives other findings");
    const lint::FileLint fromFile = linter().lintFile(writtenInput(text));
    ifcfuzz::require(fromFile.readable && sameFindings(first, fromFile, false),
                     "linting the text as a file gives other findings");

    // The same file twice: the second copy's set (when kept) and each identifier were seen before.
    lint::Linter twice(ifcfuzz::corpusSchema("IFC4"));
    twice.vAdd(first);
    const std::size_t before = twice.findings().size();
    twice.vAdd(second);
    ifcfuzz::require(twice.filesGet() == 2, "two files added, another count");
    const std::vector<lint::Finding> later(twice.findings().begin() + static_cast<std::ptrdiff_t>(before),
                                           twice.findings().end());
    ifcfuzz::require(countOf(later, "duplicate-set") ==
                         (!first.setName.empty() && first.setAccepted ? 1u : 0u),
                     "a set added twice is not reported once as a duplicate");
    ifcfuzz::require(countOf(later, "duplicate-identifier") == first.identifiers.size(),
                     "each identifier added twice is not reported once as a duplicate");
    for (const auto& finding : later)
        ifcfuzz::requireInside(lengths, finding.line, finding.column,
                               "a finding across files outside the text", finding.code);
    return 0;
}
