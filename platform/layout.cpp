/*
 * Builds a parsed layout into an existing root component and new child components, and loads
 * compiled layouts from the module's resources. Reader walks the tree depth-first. For each object
 * it applies the properties in file order along their dotted paths. It then makes each child with
 * its class's registered factory, names it, binds it to the form's member and has the enclosing
 * component adopt it. Work deferred through AddFixup runs after the whole tree is read, followed
 * by Loaded on the root and then on each created component.
 */
#include "platform/layout.h"

#include "platform/layoutstream.h"
#include "platform/resources.h"

namespace {

class Reader final : public TLayoutNames {
public:
    Reader(TComponent& root, const TLayoutBindings& bindings, std::string_view source)
        : root_(root), bindings_(bindings), source_(source) {}

    void Read(const TLayoutObject& layout) {
        // The class name must match exactly, and the check comes before BeginLoading, so a
        // mismatched root is left untouched.
        if (layout.className != root_.ClassName()) {
            Fail(layout.line,
                 "the layout is for " + layout.className + ", not " + root_.ClassName());
        }
        root_.BeginLoading();
        root_.Name = layout.name;
        ReadBody(root_, layout);
        // Fixups run once every component exists, so a property may refer to a component declared
        // further down the layout.
        for (auto& fixup : fixups_) {
            fixup();
        }
        root_.Loaded();
        // created_ is in creation order, so a parent always comes before its children.
        for (TComponent* component : created_) {
            component->Loaded();
        }
    }

    const std::any* FindHandler(const std::string& name) const override {
        return bindings_.FindHandler(name);
    }

    void AddFixup(std::function<void()> fixup) override {
        // Captures line_, the line of the property whose writer asks, so that a failing fixup
        // still names that property's line.
        fixups_.push_back([this, line = line_, fixup = std::move(fixup)] { Guard(line, fixup); });
    }

    TComponent* FindComponent(const std::string& name) const override {
        // The root's own name is matched case-insensitively before the search moves on to the
        // root's components.
        return SameText(root_.Name, name) ? &root_ : root_.FindComponent(name);
    }

private:
    [[noreturn]] void Fail(int line, const std::string& reason) const {
        throw EReadError(std::string(source_) + ", line " + std::to_string(line) + ": " + reason);
    }

    // Gives every failure while reading a line the layout's name and the line.
    template <class Action>
    void Guard(int line, const Action& action) {
        try {
            action();
        } catch (const EReadError&) {
            throw;
        } catch (const Exception& e) {
            Fail(line, e.Message);
        }
    }

    void ReadBody(TComponent& component, const TLayoutObject& layout) {
        for (const TLayoutProperty& property : layout.properties) {
            // AddFixup reads this to label the fixups registered by this property's writer.
            line_ = property.line;
            Guard(property.line, [&] { Apply(component, property, layout); });
        }
        for (const TLayoutObject& child : layout.children) {
            ReadChild(component, child);
        }
    }

    void ReadChild(TComponent& container, const TLayoutObject& layout) {
        const TClassRegistry::Factory* factory = TClassRegistry::Find(layout.className);
        if (factory == nullptr) {
            Fail(layout.line, "Unknown class '" + layout.className + "'");
        }
        // Every factory receives the root, however deep the object is nested; the enclosing
        // container only adopts it.
        TComponent* component = (*factory)(&root_);
        component->BeginLoading();
        created_.push_back(component);
        // Naming, binding and adoption fail at the object's own line, and BindMember throws unless
        // the form declared a member of this name.
        Guard(layout.line, [&] {
            component->Name = layout.name;
            bindings_.BindMember(*component);
            container.AdoptChild(*component);
        });
        ReadBody(*component, layout);
    }

    // Walks the dotted path one segment at a time: for "Font.Height", "Font" is found on the
    // component, its object accessor gives the target for "Height", and "Height" has no dot after
    // it, so it is written.
    void Apply(TComponent& component, const TLayoutProperty& property,
               const TLayoutObject& layout) {
        TPersistent* target = &component;
        std::string_view rest = property.path;
        for (;;) {
            std::size_t dot = rest.find('.');
            std::string_view segment = rest.substr(0, dot);
            const TPropertyInfo* info = Find(*target, segment);
            if (info == nullptr) {
                throw Exception("Unknown property '" + property.path + "' of " + layout.name +
                                " (" + layout.className + ")");
            }
            if (dot == std::string_view::npos) {
                if (!info->write) {
                    throw Exception("Property '" + property.path + "' holds an object");
                }
                // The reader passes itself, so the writer can look up handlers and components or
                // defer work.
                info->write(*target, property.value, *this);
                return;
            }
            if (!info->object) {
                throw Exception("Property '" + std::string(segment) + "' has no sub-properties");
            }
            target = info->object(*target);
            rest = rest.substr(dot + 1);
        }
    }

    // Layouts spell names as they are published, so an exact match is tried first: it spares
    // a case-folding comparison with every property listed before the one named.
    static const TPropertyInfo* Find(TPersistent& object, std::string_view name) {
        const TPropertyTable& table = object.Properties();
        for (const TPropertyInfo& info : table) {
            if (info.name == name) {
                return &info;
            }
        }
        for (const TPropertyInfo& info : table) {
            if (SameText(info.name, name)) {
                return &info;
            }
        }
        return nullptr;
    }

    TComponent& root_;
    const TLayoutBindings& bindings_;
    std::string_view source_;
    std::vector<TComponent*> created_;
    std::vector<std::function<void()>> fixups_;  // each reports errors at its layout line
    int line_ = 0;
};

}  // namespace

// Only ASCII letters, digits, '_' and '.' pass, so a whole dotted property path reads as one name;
// callers reject a leading digit themselves.
bool IsLayoutNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
}

void TLayoutBindings::BindMember(TComponent& component) const {
    // The map lookup is case-sensitive, unlike FindComponent.
    auto found = members_.find(component.Name);
    if (found == members_.end()) {
        throw Exception("Unknown member '" + component.Name + "'");
    }
    found->second(component);
}

const std::any* TLayoutBindings::FindHandler(const std::string& name) const {
    auto found = handlers_.find(name);
    return found == handlers_.end() ? nullptr : &found->second;
}

void ReadLayout(TComponent& root, const TLayoutObject& layout, const TLayoutBindings& bindings,
                std::string_view source) {
    Reader(root, bindings, source).Read(layout);
}

void ReadLayoutResource(TComponent& root, const std::string& resourceName,
                        const TLayoutBindings& bindings) {
    // A missing module and a missing or empty resource all give the same error.
    std::span<const unsigned char> data =
        HInstance != nullptr ? HInstance->Find(resourceName) : std::span<const unsigned char>();
    if (data.empty()) {
        throw EReadError("Resource " + resourceName + " not found");
    }
    ReadLayout(root, ReadLayoutStream(data, resourceName), bindings, resourceName);
}
