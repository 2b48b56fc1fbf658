// What the viewer makes of a received document: the model read from the filed
// copy, and its PDF beside the others.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TDocument;

// The filed document at path read into a fresh model, its pages counted as the
// editor counts them; raises with the reader's message when it is refused.
std::unique_ptr<TDocument> readReceived(const std::string& path);

enum TpdfResult : uint8_t { pr_written, pr_refused, pr_failed };

// The PDF name a document asks for (<meta name="lmpdf" content="NAME"> in its
// head), made a plain file name ending in ".pdf"; "" when it asks for none or for
// one that is not a plain name (a path, a hidden file).
std::string askedPdfName(const std::string& htmlPath);

// DIR/NNNNNN.pdf, or the name the document asks for (with "-2", "-3", ... before
// ".pdf" when that file is there already), for document number n filed at htmlPath,
// written whole or not at all (0600). pr_refused: the reader refused the document; pr_failed: the file
// could not be written. Either way error says why.
TpdfResult writeReceivedPdf(const std::string& dir, uint32_t n, const std::string& htmlPath, std::string& error);
