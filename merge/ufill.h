// The template filler: element replacement on a parsed template (tufill) and
// field-marker merging from a dictionary (TfillType).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ulinks.h"
#include "uxml.h"

class tufill {
public:
    std::unique_ptr<TqwkXML> qwk;
    int32_t errorState = 0;  // 0 parsed, 1 not loaded, 2 did not parse
    TTemplateLinks links;

    static std::unique_ptr<tufill> create(const std::string& filename);
    static std::unique_ptr<tufill> fromBytes(std::string bytes);

    std::string status() const;
    int findTAG(std::string_view tag) const;
    int findAttribute(std::string_view attribute, std::string_view value) const;
    void replaceElement(int id, std::string s);
    void setTitle(const std::string& s);
    void setPageSize(std::string_view w, std::string_view h);
    void savePrologue(TMemoryStream& ms) const;
    void saveBody(TMemoryStream& ms) const;
    void saveEpilogue(TMemoryStream& ms) const;
    void savetoStream(TMemoryStream& ms) const;
    void savetofile(const std::string& filename) const;
    void Reset();

private:
    void adopt(std::unique_ptr<TqwkXML> x);
    enum class StopAt { nothing, afterBodyOpen, beforeBodyClose };
    void walk(int from, StopAt stop, TMemoryStream& out) const;
    int firstPage() const;
};

struct Tfill {
    int32_t start = 0;
    int32_t length = 0;
    std::string fieldName;
};

class TfillType : public TqwkXML {
public:
    std::vector<Tfill> layout;
    TTemplateLinks links;

    explicit TfillType(std::string bytes) : TqwkXML(std::move(bytes)) {}
    void fillIndex();
    // dictionary: "name=value" lines; names match without regard to case.
    void mailmerge(const TStringList& dictionary, std::string& memstream) const;
    // The same, noting the template's relative URLs in `out`.
    void mailmerge(const TStringList& dictionary, TMemoryStream& out) const;

private:
    void addRun(int32_t start, int32_t end, std::string fieldName);
};

// The fields "title__" (the document's title) and "pdf__" (the name the viewer gives
// its PDF, as <meta name="lmpdf">) of a merged document; values are markup-escaped.
void applyDocumentFields(const TStringList& dictionary, std::string& doc);
// <meta name="lmrecord" content="RECORD SEQUENCE SHARD/SHARDS"> in the head: which CSV
// record (0 before the first) a shard's document belongs to, and its place among the
// documents the shard sent, so that the shards' outputs join in record order.
void addRecordMark(std::string& doc, long record, uint32_t sequence, long shard, long shards);

// Writes bytes to a file, replacing it; raises EFCreateError when that fails.
void writeFileBytes(const std::string& filename, std::string_view bytes);
// Writes a stream to a file, its template URLs rebased to the file's folder.
void writeStream(const std::string& filename, const TMemoryStream& ms);

class EFCreateError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EFCreateError"; }
};
