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
    {
        std::lock_guard lock(schemasMutex);
        schemaNewCallback = nullptr;
        askedNames_.clear();
        released.swap(schemas);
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
    if (auto it = askedNames_.find(name); it != askedNames_.end())
        return it->second;
    if (!schemaNewCallback)
        throw qel::exception("No schema new callback registered");
    std::unique_ptr<def::SchemaPset> created(schemaNewCallback(name));
    if (!created)
        return nullptr;
    // Room for both entries first, so that an allocation failure leaves the cache as it was.
    auto ownEntry = schemas.try_emplace(created->schemaName);
    def::SchemaPset* kept = nullptr;
    if (ownEntry.second || !ownEntry.first->second) {
        try {
            ownEntry.first->second = std::shared_ptr<def::SchemaPset>(std::move(created));
        } catch (...) {
            if (ownEntry.second)
                schemas.erase(ownEntry.first);
            throw;
        }
        kept = ownEntry.first->second.get();
    } else {
        // A second schema of a name cached already would only double the memory; the first serves.
        kept = ownEntry.first->second.get();
    }
    // A host asking under another name (letter case, a shorter name) finds the schema next time
    // instead of loading one more copy on every call.
    if (name != kept->schemaName)
        askedNames_.emplace(name, kept);
    return kept;
}

def::SchemaPset* SchemaLoader::pSchemaGet(SchemaNewCallback callable, const std::string& name) {
    if (callable) {
        SchemaNewCallback local = std::move(callable);
        return local(name);
    }
    return curr().pSchemaFromName(name);
}

} // namespace qel::ifc
