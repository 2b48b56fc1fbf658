// CSV reader.
#include "vucsv.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <monetary.h>
#include <sys/stat.h>

TCSV::TCSV(FILE* stream, char separator) : comma(separator), fs(stream), buf(1 << 16) {}

TCSV::~TCSV() { close(); }

std::unique_ptr<TCSV> TCSV::create1(const std::string& filename, char separator, bool csv1) {
    struct stat st;
    if (stat(filename.c_str(), &st) != 0) throw Exception("File " + filename + " does not exist");
    FILE* f = S_ISDIR(st.st_mode) ? nullptr : fopen(filename.c_str(), "rb");
    if (!f) throw Exception("Cannot open file \"" + filename + "\". " + strerror(S_ISDIR(st.st_mode) ? EISDIR : errno));
    auto r = fromStream(f, separator, csv1);
    r->filename = filename;
    return r;
}

std::unique_ptr<TCSV> TCSV::fromStream(FILE* stream, char separator, bool csv1) {
    std::unique_ptr<TCSV> r(new TCSV(stream, separator));
    r->start(csv1);
    return r;
}

// Skips a UTF-8 byte order mark only: other first bytes are data.
void TCSV::start(bool csv1) {
    if (peek() == 0xEF && len - pos >= 3 && memcmp(&buf[pos], "\xEF\xBB\xBF", 3) == 0) pos += 3;
    if (csv1) {
        readline();
        fieldnames = fields;
        headerColumns = fields.size();
        return;
    }
    for (int i = 1; i <= 30; ++i) fieldnames.push_back("field" + std::to_string(i));
}

void TCSV::close() {
    if (fs) fclose(fs);
    fs = nullptr;
}

int TCSV::peek() {
    if (pos == len) {
        if (!fs) return EOF;
        // Keep at least the three bytes of a byte order mark together.
        len = fread(buf.data(), 1, buf.size(), fs);
        pos = 0;
        if (len == 0) return EOF;
    }
    return (unsigned char)buf[pos];
}

// Counts lines as an editor shows them: LF, CR LF and a lone CR each end one.
int TCSV::get() {
    int c = peek();
    if (c == EOF) return c;
    ++pos;
    if (c == '\n' || (c == '\r' && peek() != '\n')) ++line;
    return c;
}

// Python's csv module (default dialect) and spreadsheet programs read fields so: a quote
// opens a quoted field only at the field's start; a quote elsewhere is a letter.
enum class TCSV::State { fieldStart, inField, inQuotes, afterQuote };

void TCSV::endField(std::string& buffer) {
    fields.push_back(std::move(buffer));
    buffer.clear();
}

bool TCSV::readline() {
    fields.clear();
    recordLine = line;
    std::string buffer;
    buffer.reserve(64);
    State state = State::fieldStart;
    bool any = false;
    for (;;) {
        int b = get();
        if (b == EOF) {
            close();
            // A last record without a line break is still a record.
            quoteOpen = state == State::inQuotes;
            if (any) endField(buffer);
            return any;
        }
        any = true;
        if (state == State::inQuotes) {
            if (b == '"') state = State::afterQuote;
            else buffer.push_back(char(b));
            continue;
        }
        if (b == '"' && state == State::afterQuote) {  // a doubled quote is one quote
            buffer.push_back('"');
            state = State::inQuotes;
        } else if (b == (unsigned char)comma || b == 0) {
            endField(buffer);
            state = State::fieldStart;
        } else if (b == '\r' || b == '\n') {
            int n = peek();
            if (n == '\r' || n == '\n') get();
            // An empty line is a record without fields.
            if (!(fields.empty() && buffer.empty() && state == State::fieldStart)) endField(buffer);
            return true;
        } else if (b == '"' && state == State::fieldStart) {
            quoteLine = line;
            state = State::inQuotes;
        } else {
            buffer.push_back(char(b));
            state = State::inField;
        }
    }
}

bool TCSV::nextRecord() {
    for (;;) {
        if (!readline()) return false;
        if (shard.holds(recordNumber++)) break;
    }
    check();
    return true;
}

std::string TCSV::place() const { return filename + ":" + std::to_string(recordLine); }

// An empty line is a record without fields, as it always was. A record with fewer fields
// than the header is read with the missing ones absent (many exporters leave trailing empty
// fields out) and counted; one with more would put values under the wrong names.
void TCSV::check() {
    if (quoteOpen)
        throw ECSVError(filename + ":" + std::to_string(quoteLine) + ": record " + std::to_string(recordNumber) +
                        ": the quote opened here is not closed by the end of the file");
    const size_t columns = fields.size();
    if (headerColumns == 0 || columns == 0 || columns == headerColumns) return;
    if (columns < headerColumns) {
        if (shortRecords++ == 0) firstShortLine = recordLine;
        return;
    }
    throw ECSVError(place() + ": record " + std::to_string(recordNumber) + " has " + std::to_string(columns) +
                    " fields where the header has " + std::to_string(headerColumns));
}

std::string TCSV::shortRecordsText() const {
    if (shortRecords == 0) return {};
    return filename + ": " + std::to_string(shortRecords) + (shortRecords == 1 ? " record has" : " records have") +
           " fewer fields than the header; the missing fields are absent (the first at " + filename + ":" +
           std::to_string(firstShortLine) + ")";
}

std::string currencyText(double amount) {
    static locale_t user = [] {
        locale_t l = newlocale(LC_MONETARY_MASK | LC_NUMERIC_MASK, "", (locale_t)0);
        return l ? l : newlocale(LC_MONETARY_MASK | LC_NUMERIC_MASK, "C", (locale_t)0);
    }();
    double v = std::nearbyint(amount * 10000) / 10000;
    if (!std::isfinite(v)) v = 0;
    char out[1024];
    ssize_t n = strfmon_l(out, sizeof out, user, "%!.2n", v);
    return n < 0 ? std::string() : std::string(out, size_t(n));
}
