// An IDS document read, validated against ids.xsd, audited against the schemas and standard sets of the
// corpus, written back and read again: the second writing must equal the first. Every problem and
// finding with a place lies inside the text.
#include "FuzzSupport.h"

#include "Format/Ifc/Ids/IdsAudit.h"
#include "Format/Ifc/Ids/IdsDocument.h"
#include "Format/Ifc/Ids/IdsSchemaValidator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

qel::ifc::ids::ReleaseCatalog& catalog() {
    static qel::ifc::ids::ReleaseCatalog instance(ifcfuzz::dataDir());
    return instance;
}

const qel::ifc::ids::SchemaValidator& validator() {
    static const qel::ifc::ids::SchemaValidator instance(ifcfuzz::dataDir() / "ids" / "ids.xsd");
    return instance;
}

// A place of 0:0 is none; a structure finding placed only by libxml2's line has column 0.
void requirePlaced(const std::vector<std::size_t>& lengths, const qel::ifc::ids::Location& where,
                   const char* what, const std::string& message) {
    if (where.line == 0 && where.column == 0)
        return;
    ifcfuzz::requireInside(lengths, where.line, where.column == 0 ? 1 : where.column, what, message);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ifcfuzz::quietAsserts();
    for (const char* release : {"IFC2X3", "IFC4", "IFC4X3_ADD2"})
        catalog().release(release);
    validator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<qel::ifc::ids::ReadProblem> problems;
    const auto document = qel::ifc::ids::readString(ifcfuzz::asText(data, size), problems);
    const auto findings = qel::ifc::ids::audit(document, catalog().lookup());
    const auto text = ifcfuzz::asText(data, size);
    const auto lengths = ifcfuzz::lineLengths(text);
    for (const auto& problem : problems)
        requirePlaced(lengths, problem.where, "a read problem outside the text", problem.message);
    for (const auto& finding : findings) {
        ifcfuzz::require(!finding.code.empty(), "every finding has a code");
        requirePlaced(lengths, finding.where, "an audit finding outside the text", finding.message);
    }
    // Where libxml2 refuses the text as XML, its own place is given (which the tool does not show).
    for (const auto& finding : validator().validate(text))
        if (!finding.message.starts_with("not well-formed XML"))
            requirePlaced(lengths, finding.where, "a structure finding outside the text", finding.message);
    if (!problems.empty() && document.specifications.empty())
        return 0;
    const std::string written = document.toString();
    std::vector<qel::ifc::ids::ReadProblem> again;
    ifcfuzz::require(qel::ifc::ids::readString(written, again).toString() == written,
                     "a written IDS document reads back to the same text");
    return 0;
}
