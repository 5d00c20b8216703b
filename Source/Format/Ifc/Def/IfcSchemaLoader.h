#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qel::ifc {

namespace def {
class SchemaPset;
}

/// The process-wide cache of loaded schemas. The host sets `schemaNewCallback`; every later request
/// for a name gets the same schema. Pointers handed out stay valid until the loader is destroyed.
class IFCSCHEMAPSET_EXPORT SchemaLoader {
public:
    using SchemaNewCallback = std::function<def::SchemaPset*(const std::string&)>;

    SchemaLoader();
    ~SchemaLoader();
    SchemaLoader(const SchemaLoader&) = delete;
    SchemaLoader& operator=(const SchemaLoader&) = delete;

    /// The process-wide loader, created on first use (safe under concurrent first calls).
    static SchemaLoader& curr();
    /// Destroys the process-wide loader with every cached schema; the next `curr` makes a new one.
    /// Must not run while other threads use the loader.
    static void vCurrFree();

    /// The cached schema of that exact name, or the one `schemaNewCallback` creates, cached under the
    /// created schema's own name and under `name`; when a schema of that own name is cached already,
    /// the new one is destroyed and the cached one returned. Null when the callable returns null. Throws
    /// qel::exception "No schema new callback registered" for an uncached name without a callable, and
    /// std::system_error (resource_deadlock_would_occur) when the callable re-enters the loader.
    def::SchemaPset* pSchemaFromName(const std::string& name);

    /// With a non-empty `callable`: its result, untouched by the cache, owned by the caller.
    /// Otherwise `curr().pSchemaFromName(name)`.
    static def::SchemaPset* pSchemaGet(SchemaNewCallback callable, const std::string& name);

    std::map<std::string, std::shared_ptr<def::SchemaPset>> schemas;
    /// Creates a schema for a name; must return an object made with plain new, or null.
    SchemaNewCallback schemaNewCallback;
    std::mutex schemasMutex;

private:
    static std::unique_ptr<SchemaLoader>& pCurr();

    // The thread that holds schemasMutex, so that a callable calling back into the loader fails
    // instead of deadlocking.
    std::atomic<std::thread::id> lockOwner_{};
    // Requested names that differ from the own name of the schema created for them; the schemas
    // are owned through `schemas`.
    std::map<std::string, def::SchemaPset*, std::less<>> askedNames_;
};

} // namespace qel::ifc
