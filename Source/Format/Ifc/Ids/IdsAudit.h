#pragma once

// The content audit of IDS documents: what a schema-valid IDS asks for that no model of the release
// could give.

#include "Format/Ifc/Ids/IdsDocument.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def {
class SchemaPset;
class SchemaPropertySetDefinitions;
} // namespace qel::ifc::def

namespace qel::ifc::ids {

enum class Severity { error, warning, note };

/// "error", "warning" or "note".
IFCSCHEMAPSET_EXPORT std::string_view severityName(Severity severity) noexcept;

/// One finding of the audit.
struct IFCSCHEMAPSET_EXPORT Finding {
    /// The stable code of the rule ("IDS011"); the rules are listed in docs/ids.md.
    std::string code;
    Severity severity = Severity::error;
    std::string message;
    /// The name of the specification; empty for findings about the document.
    std::string specification;
    /// "applicability" or "requirements", then the facet kind: "requirements/attribute".
    std::string facet;
    /// The release (as in ifcVersion) the finding holds for; empty when it holds for every release.
    std::string release;
    /// The offending value as written.
    std::string value;
    /// Valid values or nearest names, when the schema or the sets give a closed list.
    std::vector<std::string> suggestions;
    Location where;
};

/// One IFC release as the audit sees it: its schema and its standard property and quantity sets. Both
/// pointers are non-owning; `sets` may be null when the release has no set files.
struct IFCSCHEMAPSET_EXPORT Release {
    std::string name;
    const def::SchemaPset* schema = nullptr;
    const def::SchemaPropertySetDefinitions* sets = nullptr;
};

/// The release for an ifcVersion value, or null when none is available.
using ReleaseLookup = std::function<const Release*(std::string_view ifcVersion)>;

/// Every content finding of `document`, specification by specification in document order and, within
/// one, release by release in the order of its ifcVersion list. A release that `releases` does not
/// give is one warning (IDS001) and is not audited.
IFCSCHEMAPSET_EXPORT std::vector<Finding> audit(const Document& document, const ReleaseLookup& releases);

/// The releases of a data folder laid out as express/NAME.exp and psd/NAME/ (any subfolders of
/// *.xml). An ifcVersion maps to the schema file and the set folder of its own name when present, else
/// to the nearest of the same family (the text before "_ADD" or "_TC"): the latest one not after it,
/// else the earliest after it; IFC4X3_ADD2 reads psd/IFC4X3_ADD1 when only that is there.
class IFCSCHEMAPSET_EXPORT ReleaseCatalog {
public:
    explicit ReleaseCatalog(std::filesystem::path dataFolder);
    ~ReleaseCatalog();
    ReleaseCatalog(const ReleaseCatalog&) = delete;
    ReleaseCatalog& operator=(const ReleaseCatalog&) = delete;

    /// The files a release is read from; empty paths when there is none.
    struct Sources {
        std::filesystem::path schemaFile;
        std::filesystem::path setFolder;
    };
    Sources sourcesOf(std::string_view ifcVersion) const;

    /// The release, loaded on first use (the schema, then every set file, kept by the catalog and not
    /// registered anywhere); null when no schema file maps to it or it cannot be read. Safe to call from
    /// several threads.
    const Release* release(std::string_view ifcVersion);

    /// A lookup over this catalog, valid while it lives.
    ReleaseLookup lookup();

private:
    struct Loaded;
    std::filesystem::path folder_;
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Loaded>, std::less<>> loaded_;
};

} // namespace qel::ifc::ids
