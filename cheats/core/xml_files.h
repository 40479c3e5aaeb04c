#pragma once
// Reading the host's own XML files: size-bounded, strictly parsed, errors naming the file.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/xml_reader.h"

namespace cheats {

// A challenge or pools file written by the host is a few kilobytes; this leaves room for any
// hand-made one while keeping the parsed document small.
inline constexpr std::size_t kMaxXmlFileBytes = 4u << 20;

// The file's bytes. Raises quorvane::XmlError naming the file when it cannot be read or is
// larger than kMaxXmlFileBytes.
std::string ReadXmlFileBytes(const std::string& path);

// The parsed document; quorvane::XmlError naming the file when it is not well-formed.
quorvane::XmlDocument ParseXmlFile(std::string_view bytes, const std::string& name);

// "Error in NAME, line L: WHAT" (no line when unknown).
std::string XmlFileMessage(const std::string& name, const quorvane::XmlNode& node,
                           const std::string& what);

}  // namespace cheats
