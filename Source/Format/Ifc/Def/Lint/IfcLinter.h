#pragma once

#include "Format/Ifc/Def/Lint/IfcLintFinding.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelGuid.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::schema {
class Schema;
}

namespace qel::ifc::def::lint {

/// What lint found in one definition file, and what it needs to compare the file with others.
struct IFCSCHEMAPSET_EXPORT FileLint {
    std::string file;
    /// False when the file could not be read at all.
    bool readable = true;
    std::vector<Finding> findings;
    /// The set the file holds; empty name when it holds none.
    std::string setName;
    /// Whether the check keeps the set.
    bool setAccepted = false;
    std::size_t setLine = 0;
    std::size_t setColumn = 0;
    /// Each identifier the file gives a set, property or quantity, with where and to what.
    struct Identifier {
        qel::Guid guid;
        std::string text;
        std::string property;
        std::size_t line = 0;
        std::size_t column = 0;
    };
    std::vector<Identifier> identifiers;
};

/// Reads and checks property and quantity set definition files against one schema as `ifcpset check`
/// does, and turns every error record and soft assertion into a located finding, together with checks
/// of its own (data types, unit types, enumerations, names, releases, duplicates across files).
class IFCSCHEMAPSET_EXPORT Linter {
public:
    /// `schema` must outlive the linter.
    explicit Linter(const qel::ifc::def::schema::Schema& schema);
    ~Linter();
    Linter(const Linter&) = delete;
    Linter& operator=(const Linter&) = delete;

    /// Reads and checks the file at `path`; a file that cannot be read gives one finding and
    /// `readable` false. Safe to call from several threads at once: the soft assertions raised while a
    /// file is read go to that file's findings only.
    FileLint lintFile(const std::filesystem::path& path) const;
    /// The same for `text`, reported under the name `file`.
    FileLint lintText(std::string_view file, std::string_view text) const;

    /// Adds the findings of one file, files in the order they are to be reported, with the findings
    /// across files: a set name or an identifier that an earlier file has.
    void vAdd(FileLint file);
    /// Every finding added, in the order of the files, each file's in the order of its lines.
    const std::vector<Finding>& findings() const noexcept { return findings_; }
    /// The number of files added.
    std::size_t filesGet() const noexcept { return files_; }

    struct Facts;

private:
    std::unique_ptr<Facts> facts_;
    std::vector<Finding> findings_;
    std::size_t files_ = 0;
    struct Seen;
    std::unique_ptr<Seen> seen_;
};

} // namespace qel::ifc::def::lint
