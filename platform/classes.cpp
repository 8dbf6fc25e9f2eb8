/*
 * Names classes from their runtime type, links components to owners so that deleting an owner
 * deletes what it owns, publishes Name and Tag, and keeps two name-keyed tables: class factories
 * for stored layouts and palette pages for the designer. Both tables are function-local statics,
 * so a registration made during static initialization in any translation unit finds them built.
 */
#include "platform/classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/properties.h"

AnsiString ClassNameOf(const std::type_info& type) {
    // Each class is named once; the compiler's name is decoded only then.
    static std::mutex lock;
    static std::unordered_map<std::type_index, AnsiString> names;
    const std::lock_guard guard(lock);
    auto [found, added] = names.try_emplace(type);
    if (added) {
        int status = 0;
        const std::unique_ptr<char, decltype(&std::free)> declared(
            abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
        // When demangling fails the compiler's raw name is kept rather than left empty.
        const std::string name = status == 0 ? declared.get() : type.name();
        // Only the last scope before any template argument list is cut: "ns::TRLabel" gives
        // "TRLabel", "ns::Box<std::string>" gives "Box<std::string>". Without a '<', find yields
        // npos and rfind searches the whole name.
        const std::size_t scope = name.rfind("::", name.find('<'));
        found->second = scope == std::string::npos ? name : name.substr(scope + 2);
    }
    return found->second;
}

std::string TLayoutValue::Describe() const {
    struct Describer {
        std::string operator()(long long number) const { return std::to_string(number); }
        std::string operator()(const AnsiString& text) const { return "'" + text + "'"; }
        std::string operator()(const Identifier& id) const { return id.name; }
        std::string operator()(const Set& set) const {
            std::string out = "[";
            for (const auto& member : set.members) {
                // A separator goes in only once a member follows the bracket: members a and b give
                // "[a, b]", none gives "[]".
                out += (out.size() > 1 ? ", " : "") + member;
            }
            return out + "]";
        }
    };
    return std::visit(Describer{}, value);
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_ != nullptr) {
        owner_->components_.push_back(this);
    }
}

TComponent::~TComponent() {
    // Owned components go first, last created first, each unlinking itself.
    while (!components_.empty()) {
        delete components_.back();
    }
    if (owner_ != nullptr) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

// Searches only directly owned components, ignoring letter case; the first match in creation order
// wins.
TComponent* TComponent::FindComponent(std::string_view name) const {
    for (TComponent* component : components_) {
        if (SameText(component->Name, name)) {
            return component;
        }
    }
    return nullptr;
}

void TComponent::AdoptChild(TComponent& child) {
    // The base refuses any nesting; TWinControl overrides this to take controls.
    throw Exception(FmtStr("%s cannot hold other components", ClassName()) + ": " + child.Name);
}

const TPropertyTable& TComponent::Available() {
    static const TPropertyTable table = {
        StringProperty<TComponent>("Name", [](TComponent& c, const AnsiString& v) { c.Name = v; }),
        IntegerProperty<TComponent>("Tag", [](TComponent& c, int v) { c.Tag = v; }),
    };
    return table;
}

namespace {

std::map<std::string, TClassRegistry::Factory>& Classes() {
    static std::map<std::string, TClassRegistry::Factory> classes;
    return classes;
}

std::map<std::string, std::string>& Palette() {
    static std::map<std::string, std::string> pages;
    return pages;
}

}  // namespace

void TClassRegistry::Register(const std::string& className, Factory factory) {
    // A second registration under the same name replaces the first factory.
    Classes()[className] = std::move(factory);
}

const TClassRegistry::Factory* TClassRegistry::Find(const std::string& className) {
    auto found = Classes().find(className);
    // The pointer survives later registrations, since std::map nodes do not move.
    return found == Classes().end() ? nullptr : &found->second;
}

void RegisterComponents(const std::string& page, std::initializer_list<std::string> classNames) {
    for (const std::string& className : classNames) {
        // A class named on two pages keeps the page named last.
        Palette()[className] = page;
    }
}

std::string PalettePage(const std::string& className) {
    auto found = Palette().find(className);
    return found == Palette().end() ? std::string() : found->second;
}

bool SameText(std::string_view a, std::string_view b) {
    // The four-iterator std::equal is false when lengths differ; bytes go through unsigned char so
    // values above 127 are valid tolower arguments.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}
