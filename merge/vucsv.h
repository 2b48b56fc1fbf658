// CSV data: a byte-level reader of separated values with double-quote quoting,
// and the money text of `currency`.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qwerror.h"

// A record that does not fit the file's shape: the message names the file and line.
class ECSVError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "ECSVError"; }
};

// Part K of N of a job: the records whose index (from 0, header not counted) modulo N is K.
struct TShard {
    long index = 0, count = 1;
    bool whole() const { return count == 1; }
    bool holds(long recordIndex) const { return recordIndex % count == index; }
};

class TCSV {
public:
    std::string filename;
    char comma = ',';
    std::vector<std::string> fieldnames;
    std::vector<std::string> fields;
    TShard shard;
    long recordNumber = 0;  // of the record read last, from 1, as in the whole file
    long recordLine = 0;    // the line it began on
    bool shortReported = false;  // the reader's user has said shortRecordsText()

    // Raises Exception when the file does not exist or cannot be opened.
    static std::unique_ptr<TCSV> create1(const std::string& filename, char separator, bool csv1);
    // Reads from an open stream, which the reader then owns.
    static std::unique_ptr<TCSV> fromStream(FILE* stream, char separator, bool csv1);
    ~TCSV();
    TCSV(const TCSV&) = delete;
    TCSV& operator=(const TCSV&) = delete;

    // The next record into `fields`; false once the data has ended.
    bool readline();
    // The next record of this reader's shard into `fields`; false once the data has ended.
    // With a header, raises ECSVError for a record with more fields than the header; any
    // record, for a quote left open at the end.
    bool nextRecord();
    // What the records with fewer fields than the header were: how many and where the first
    // began; "" when there were none.
    std::string shortRecordsText() const;

private:
    TCSV(FILE* stream, char separator);
    void start(bool csv1);
    int get();
    int peek();
    void close();
    enum class State;
    void endField(std::string& buffer);
    void check();
    std::string place() const;

    FILE* fs = nullptr;
    std::vector<char> buf;
    size_t pos = 0, len = 0;
    long line = 1;             // of the next byte
    size_t headerColumns = 0;  // 0: no header
    bool quoteOpen = false;    // the record read last ended inside quotes
    long quoteLine = 0;        // where the quote opened last
    long shortRecords = 0, firstShortLine = 0;
};

// `amount` rounded to 1/10000 in the money format of the user's locale with two
// decimals and no currency symbol.
std::string currencyText(double amount);
