// Stored window layouts. People write them in the form-file text syntax:
//   object Report: TReport
//     Caption = 'Tralalino!'
//     Font.Style = [fsBold]
//     OnCreate = FormCreate
//     object Label1: TLabel
//       Left = 56
//     end
//   end
// and the build compiles each into a binary stream (platform/layoutstream.h), which is what the
// program reads. Properties apply in file order; nested objects are created owned by the root
// and adopted by the object they are nested in; components bind to the root's members of the
// same name, events to its handlers, and references resolve once the whole layout is read.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes.h"

class EReadError : public Exception {
public:
    using Exception::Exception;
};

// A fault in a layout's text, with its line and reason apart for a build's "file:line: reason".
class ELayoutSyntaxError : public EReadError {
public:
    ELayoutSyntaxError(std::string_view source, int line, std::string reason)
        : EReadError(std::string(source) + ", line " + std::to_string(line) + ": " + reason),
          Line(line),
          Reason(std::move(reason)) {}

    int Line;
    std::string Reason;
};

// Real layouts nest a few levels; the bound keeps a damaged one from exhausting the stack.
inline constexpr int kMaxLayoutNesting = 64;

// Names of components, classes, properties and values: letters, digits, '_' and '.', not
// starting with a digit.
bool IsLayoutNameChar(char c);

struct TLayoutProperty {
    std::string path;  // "Font.Height"
    TLayoutValue value;
    int line = 0;
};

struct TLayoutObject {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<TLayoutProperty> properties;
    std::vector<TLayoutObject> children;
};

// The text syntax, read at build time (platform/layouttext.cpp). Raises ELayoutSyntaxError
// "<source>, line N: reason" on malformed text.
TLayoutObject ParseLayout(std::string_view text, std::string_view source);

// What a form offers a layout to bind: its component members and its event handlers.
class TLayoutBindings {
public:
    template <class C>
    void Member(const std::string& name, C*& field) {
        members_[name] = [&field, name](TComponent& component) {
            auto* typed = dynamic_cast<C*>(&component);
            if (typed == nullptr) {
                throw Exception("Member '" + name + "' cannot hold a " + component.ClassName());
            }
            field = typed;
        };
    }

    template <class Form, class... Args>
    void Handler(const std::string& name, Form* form, void (Form::*method)(Args...)) {
        handlers_[name] = std::function<void(Args...)>(
            [form, method](Args... args) { (form->*method)(args...); });
    }

    // Throws when the form has no member of the component's name.
    void BindMember(TComponent& component) const;
    const std::any* FindHandler(const std::string& name) const;

private:
    std::map<std::string, std::function<void(TComponent&)>> members_;
    std::map<std::string, std::any> handlers_;
};

// Builds the layout's components into root, which must be of the layout's root class.
void ReadLayout(TComponent& root, const TLayoutObject& layout, const TLayoutBindings& bindings,
                std::string_view source);

// Reads the compiled layout resource of that name from the program's module.
void ReadLayoutResource(TComponent& root, const std::string& resourceName,
                        const TLayoutBindings& bindings);
