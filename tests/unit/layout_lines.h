// A layout tree as lines of text, one per object and per property, with their lines in the
// source: two trees are the same when their lines are, and a difference reads as a diff.
#pragma once

#include <string>
#include <vector>

#include "platform/layout.h"

inline void AppendLayoutLines(const TLayoutObject& object, const std::string& indent,
                              std::vector<std::string>& lines) {
    lines.push_back(std::to_string(object.line) + ": " + indent + "object " + object.name + ": " +
                    object.className);
    for (const TLayoutProperty& property : object.properties) {
        // The kind as well, so that the string '5' and the number 5 differ.
        lines.push_back(std::to_string(property.line) + ": " + indent + "  " + property.path +
                        " = (" + std::to_string(property.value.value.index()) + ") " +
                        property.value.Describe());
    }
    for (const TLayoutObject& child : object.children) {
        AppendLayoutLines(child, indent + "  ", lines);
    }
}

inline std::vector<std::string> LayoutLines(const TLayoutObject& root) {
    std::vector<std::string> lines;
    AppendLayoutLines(root, "", lines);
    return lines;
}
