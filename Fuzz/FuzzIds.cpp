// An IDS document read, audited against the schemas and standard sets of the corpus, written back and
// read again: the second writing must equal the first.
#include "FuzzSupport.h"

#include "Format/Ifc/Ids/IdsAudit.h"
#include "Format/Ifc/Ids/IdsDocument.h"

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ifcfuzz::quietAsserts();
    for (const char* release : {"IFC2X3", "IFC4", "IFC4X3_ADD2"})
        catalog().release(release);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<qel::ifc::ids::ReadProblem> problems;
    const auto document = qel::ifc::ids::readString(ifcfuzz::asText(data, size), problems);
    const auto findings = qel::ifc::ids::audit(document, catalog().lookup());
    for (const auto& finding : findings)
        ifcfuzz::require(!finding.code.empty(), "every finding has a code");
    if (!problems.empty() && document.specifications.empty())
        return 0;
    const std::string written = document.toString();
    std::vector<qel::ifc::ids::ReadProblem> again;
    ifcfuzz::require(qel::ifc::ids::readString(written, again).toString() == written,
                     "a written IDS document reads back to the same text");
    return 0;
}
