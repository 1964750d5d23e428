#pragma once

#include "search/TrawlProjectFile.h"

#include <QString>

#include <optional>

namespace Quillfen::Trawl {

// Reads a project file's text into its plain shape: comments and trailing commas
// accepted, keys matched without regard to case (the last of equal keys wins),
// unknown keys ignored, and every value of the JSON type the format gives. Raises
// TrawlProjectException with the place and the JSONPath of the first fault.
// Nothing (no value) when the whole text is the JSON null.
class TrawlProjectFileReader {
public:
    static std::optional<TrawlProjectFile> Read(const QString& text, const QString& path);
};

}
