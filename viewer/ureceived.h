// What the viewer makes of a received document: the model read from the filed
// copy, and its PDF beside the others.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDocument;

// The filed document at path read into a fresh model, its pages counted as the
// editor counts them; raises with the reader's message when it is refused.
std::unique_ptr<TDocument> readReceived(const std::string& path);

enum TpdfResult : uint8_t { pr_written, pr_refused, pr_failed };

// The PDF name a document asks for (<meta name="lmpdf" content="NAME"> in its
// head), made a plain file name ending in ".pdf"; "" when it asks for none or for
// one that is not a plain name (a path, a hidden file).
std::string askedPdfName(const std::string& htmlPath);
// The content of <meta name="NAME" content="..."> in a filed document's head, "" when
// it has none.
std::string headMeta(const std::string& htmlPath, std::string_view name);
// The record mark of a filed document as the place of each of its pages; none
// when it bears no mark.
struct TPagePlace;
std::vector<TPagePlace> pagePlaces(const std::string& htmlPath, int pages);

// DIR/NNNNNN.pdf, or the name the document asks for (with "-2", "-3", ... before
// ".pdf" when that file is there already or, with `run`, was written by this run), for document number n filed at htmlPath,
// written whole or not at all (as the umask says). pr_refused: the reader refused the document; pr_failed: the file
// could not be written. Either way error says why.
// With `run`, a name is taken only when this run wrote it (a rerun replaces its own
// earlier PDFs), and the PDF written is listed in the run.
class TPdfRun;
TpdfResult writeReceivedPdf(const std::string& dir, uint32_t n, const std::string& htmlPath, std::string& error,
                            TPdfRun* run = nullptr);
