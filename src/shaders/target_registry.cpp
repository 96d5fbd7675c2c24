#include "shaders/target_registry.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace Demo {

namespace {

struct NamedTarget {
    std::vector<const void*> writers;
    const void* publisher = nullptr;
    PublishedTarget latest;
};

using Names = std::map<std::string, NamedTarget, std::less<>>;

using Readers = std::map<std::string, std::vector<const void*>, std::less<>>;

std::map<const System*, Readers>& mipmapReaders() {
    static std::map<const System*, Readers> systems;
    return systems;
}

std::map<const System*, Names>& registry() {
    static std::map<const System*, Names> systems;
    return systems;
}

NamedTarget* lookUp(const System* system, std::string_view name) {
    auto names = registry().find(system);
    if (names == registry().end()) return nullptr;
    auto found = names->second.find(name);
    return found == names->second.end() ? nullptr : &found->second;
}

}  // namespace

void declareTarget(const System* system, const std::string& name, const void* writer) {
    std::vector<const void*>& writers = registry()[system][name].writers;
    if (std::find(writers.begin(), writers.end(), writer) == writers.end())
        writers.push_back(writer);
}

void publishTarget(const System* system, std::string_view name, const void* writer,
                   const PublishedTarget& output) {
    NamedTarget* target = lookUp(system, name);
    if (!target) return;
    target->publisher = writer;
    target->latest = output;
}

void requestTargetMipmaps(const System* system, const std::string& name, const void* reader) {
    std::vector<const void*>& readers = mipmapReaders()[system][name];
    if (std::find(readers.begin(), readers.end(), reader) == readers.end()) readers.push_back(reader);
}

bool targetWantsMipmaps(const System* system, std::string_view name) {
    const auto names = mipmapReaders().find(system);
    return names != mipmapReaders().end() && names->second.find(name) != names->second.end();
}

void withdrawTargets(const void* writer) {
    auto& readers = mipmapReaders();
    for (auto system = readers.begin(); system != readers.end();) {
        Readers& names = system->second;
        for (auto name = names.begin(); name != names.end();) {
            name->second.erase(std::remove(name->second.begin(), name->second.end(), writer),
                               name->second.end());
            name = name->second.empty() ? names.erase(name) : std::next(name);
        }
        system = names.empty() ? readers.erase(system) : std::next(system);
    }
    auto& systems = registry();
    for (auto system = systems.begin(); system != systems.end();) {
        Names& names = system->second;
        for (auto name = names.begin(); name != names.end();) {
            NamedTarget& target = name->second;
            target.writers.erase(std::remove(target.writers.begin(), target.writers.end(), writer),
                                 target.writers.end());
            if (target.publisher == writer) {
                target.publisher = nullptr;
                target.latest = {};
            }
            name = target.writers.empty() ? names.erase(name) : std::next(name);
        }
        system = names.empty() ? systems.erase(system) : std::next(system);
    }
}

const PublishedTarget* findTarget(const System* system, std::string_view name) {
    const NamedTarget* target = lookUp(system, name);
    return target ? &target->latest : nullptr;
}

}  // namespace Demo
