#include "Format/Ifc/Def/IfcSchemaLoader.h"

#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Platform/QelException.h"

#include <system_error>

namespace qel::ifc {
namespace {

// Records the owning thread for as long as the mutex is held.
class OwnedLock {
public:
    OwnedLock(std::mutex& mutex, std::atomic<std::thread::id>& owner) : lock_(mutex), owner_(owner) {
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    ~OwnedLock() { owner_.store(std::thread::id(), std::memory_order_relaxed); }
    OwnedLock(const OwnedLock&) = delete;
    OwnedLock& operator=(const OwnedLock&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    std::atomic<std::thread::id>& owner_;
};

} // namespace

SchemaLoader::SchemaLoader() = default;

SchemaLoader::~SchemaLoader() {
    std::map<std::string, std::shared_ptr<def::SchemaPset>> released;
    std::vector<std::shared_ptr<def::SchemaPset>> releasedUncached;
    {
        std::lock_guard lock(schemasMutex);
        schemaNewCallback = nullptr;
        released.swap(schemas);
        releasedUncached.swap(uncached_);
    }
}

std::unique_ptr<SchemaLoader>& SchemaLoader::pCurr() {
    static std::unique_ptr<SchemaLoader> instance;
    static std::mutex creation;
    std::lock_guard lock(creation);
    if (!instance)
        instance = std::make_unique<SchemaLoader>();
    return instance;
}

SchemaLoader& SchemaLoader::curr() {
    return *pCurr();
}

void SchemaLoader::vCurrFree() {
    pCurr().reset();
}

def::SchemaPset* SchemaLoader::pSchemaFromName(const std::string& name) {
    if (lockOwner_.load(std::memory_order_relaxed) == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    OwnedLock lock(schemasMutex, lockOwner_);
    if (auto it = schemas.find(name); it != schemas.end() && it->second)
        return it->second.get();
    if (!schemaNewCallback)
        throw qel::exception("No schema new callback registered");
    def::SchemaPset* created = schemaNewCallback(name);
    if (!created)
        return nullptr;
    std::shared_ptr<def::SchemaPset> handle(created);
    // A schema whose own name is cached already is kept alive beside the cache, so that the
    // pointer returned stays valid for the loader's life.
    if (!schemas.emplace(created->schemaName, handle).second)
        uncached_.push_back(std::move(handle));
    return created;
}

def::SchemaPset* SchemaLoader::pSchemaGet(SchemaNewCallback callable, const std::string& name) {
    if (callable) {
        SchemaNewCallback local = std::move(callable);
        return local(name);
    }
    return curr().pSchemaFromName(name);
}

} // namespace qel::ifc
