// The outputs of a job split into shards, joined into one PDF in the order of the CSV
// records: each page knows its record from the mark tarvik puts into a shard's
// documents (<meta name="lmrecord" content="RECORD SEQUENCE K/N">), which lumetra
// keeps in every PDF it writes (XMP metadata, one entry per page).
#pragma once

#include <string>
#include <vector>

// A page's place in the job: its record (0: sent before the first record), its
// document's number among those its shard sent, and the shard.
struct TPagePlace {
    long record = 0;
    long sequence = 0;
    long shard = 0, shards = 1;
};

// The record mark of a filed document ("" when it has none) and what it says; false
// when the text is no mark.
std::string recordMark(const std::string& htmlPath);
bool parsePlace(const std::string& mark, TPagePlace& place);

// XMP metadata naming each page's place ("" when there is none to name).
std::string placesXmp(const std::vector<TPagePlace>& pages);

// Gives the PDF at path the places of its pages (a book of many documents, written
// before they were known); false with error.
bool addPlaces(const std::string& path, const std::vector<TPagePlace>& pages, std::string& error);

// Joins the PDFs given (files, or folders searched with their subfolders) into out:
// every page once, in record order; the pages of one record in the order its shard
// sent them. False with error (nothing written) when a PDF carries no places, one
// record's pages come from two shards or two runs, or a shard of the split gave none.
bool joinPdfs(const std::string& out, const std::vector<std::string>& inputs, std::string& error);
