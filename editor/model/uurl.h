// Paths and URLs as the document stores them.
#pragma once

#include <string>
#include <string_view>

// A path as the document refers to it: web addresses unchanged, absolute paths
// as file URLs, and files beside or below the document (file documentName)
// relative to it.
std::string FilePathTorelativeURL(const std::string& FilePath, const std::string& documentName);
// The folder of a file, absolute, with a trailing "/"; empty for an empty name.
std::string documentFolder(const std::string& fileName);
// The text after the last "/".
std::string fileNamePart(const std::string& path);
// An absolute path as a file URL, percent-encoded.
std::string pathToFileURL(const std::string& path);
// What printing a document is called: the job by the title (else the file's name without
// folder and extension, else "Document"), and the PDF a print to file offers, beside the
// file with its name and ".pdf" (empty for a document without a file).
struct TprintNames {
    std::string job, pdf;
};
TprintNames printNames(const std::string& title, const std::string& fileName);
// A "file:" URL as a path; empty when it names no local file.
std::string fileURLToPath(const std::string& url);
// A path's bytes as a URL path: all but letters, digits, "-._~/" percent-encoded, so that a
// browser, CSS and an attribute all read it whole.
std::string percentEncodePath(std::string_view path);
// %XX sequences as bytes; the rest unchanged.
std::string percentDecode(std::string_view s);
// src resolved against the file URL of the folder, as a browser resolves it; empty when that
// gives no local path.
std::string resolveAgainstFolder(const std::string& folder, const std::string& src);
