// Windows paths as text: both '\' and '/' separate folders and a ':' ends a drive name. For
// 'C:\dir\name.ext' the file name is 'name.ext', the extension 'ext' and the directory
// 'C:\dir\'. None of these functions touches the file system.
#pragma once

#include <cstddef>
#include <string>

// The text after the last ':', '\' or '/'; with stripExtension, up to its last '.'.
std::wstring PathFileName(const std::wstring& path, bool stripExtension);
// The text after the last '.' when that '.' follows the last separator; otherwise empty.
std::wstring PathExtension(const std::wstring& path);
// The length of the path without its file name.
std::size_t PathDirectoryLength(const std::wstring& path);
// The path without its file name, with its trailing separator.
std::wstring PathDirectory(const std::wstring& path);
// The index of the first ':' among the first four characters; 0 when there is none.
std::size_t PathDriveColonIndex(const std::wstring& path);

// The path resolved against a base folder: a path that starts with a separator or holds a
// drive colon is answered unchanged; each leading "..\" or "../" removes one folder of the
// base, never climbing above the base's root (its drive, leading separator or UNC share); a
// relative base that runs out of folders keeps the remaining "..\".
std::wstring PathMakeAbsolute(const std::wstring& base, const std::wstring& path);
// The path written relative to the folder of base (a base folder ends with a separator),
// comparing without regard to case and taking '\' and '/' as the same separator.
std::wstring PathMakeRelative(const std::wstring& path, const std::wstring& base);
// Replaces the extension when the path has one; otherwise leaves the path unchanged.
void PathReplaceExtension(std::wstring& path, const std::wstring& extension);
