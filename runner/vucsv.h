// CSV data: a byte-level reader of separated values with double-quote quoting,
// and the money text of `currency`.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qwerror.h"

class TCSV {
public:
    std::string filename;
    char comma = ',';
    std::vector<std::string> fieldnames;
    std::vector<std::string> fields;

    // Raises Exception when the file does not exist or cannot be opened.
    static std::unique_ptr<TCSV> create1(const std::string& filename, char separator, bool csv1);
    // Reads from an open stream, which the reader then owns.
    static std::unique_ptr<TCSV> fromStream(FILE* stream, char separator, bool csv1);
    ~TCSV();
    TCSV(const TCSV&) = delete;
    TCSV& operator=(const TCSV&) = delete;

    // The next record into `fields`; false once the data has ended.
    bool readline();

private:
    TCSV(FILE* stream, char separator);
    void start(bool csv1);
    int get();
    int peek();
    void close();
    void endField(std::string& buffer);

    FILE* fs = nullptr;
    std::vector<char> buf;
    size_t pos = 0, len = 0;
};

// `amount` rounded to 1/10000 in the money format of the user's locale with two
// decimals and no currency symbol.
std::string currencyText(double amount);
